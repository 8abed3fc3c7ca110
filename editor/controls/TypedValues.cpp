#include "editor/controls/TypedValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/IEditorDelegate.h"
#include "framework/iplug/TextUtils.h"

namespace kestrovanmixer::editor
{

namespace
{
// U+2212 MINUS SIGN in UTF-8: what the editor writes, so users may type it back.
constexpr const char* kMinusSign = "\xE2\x88\x92";

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* p)
{
  while (IsBlank(*p))
    ++p;
  return p;
}
} // namespace

std::optional<double> ParseTypedNumber(const char* text, double minValue, double maxValue)
{
  if (!text) return std::nullopt;
  const char* p = SkipBlanks(text);
  bool negative = false;
  if (*p == '-' || *p == '+')
  {
    negative = *p == '-';
    ++p;
  }
  else if (std::strncmp(p, kMinusSign, 3) == 0)
  {
    negative = true;
    p += 3;
  }
  p = SkipBlanks(p);

  // The digits are gathered into a plain decimal text and converted once, exactly (the nearest
  // double), as the host's text path converts: a half step such as 6.15 must snap the same way.
  std::string decimal = negative ? "-" : "";
  bool anyDigit = false;
  bool wholePart = false; // a digit other than 0 before the separator
  for (; IsDigit(*p); ++p)
  {
    decimal += *p;
    anyDigit = true;
    wholePart = wholePart || *p != '0';
  }
  if ((*p == '.' || *p == ',') && p[1] != '\0')
  {
    decimal += '.';
    for (++p; IsDigit(*p); ++p)
    {
      decimal += *p;
      anyDigit = true;
    }
  }
  if (!anyDigit) return std::nullopt;
  double value = 0.0;
  if (std::from_chars(decimal.data(), decimal.data() + decimal.size(), value).ec ==
      std::errc::result_out_of_range)
  {
    // Too many digits for a double: beyond any range, or too small to be anything but zero.
    value = wholePart ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return std::clamp(value, minValue, maxValue);
}

bool IsOffText(const char* text)
{
  if (!text) return false;
  const char* begin = SkipBlanks(text);
  const char* end = begin + std::strlen(begin);
  while (end > begin && IsBlank(end[-1]))
    --end;
  if (end - begin != 3) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(begin[0]) == 'o' && lower(begin[1]) == 'f' && lower(begin[2]) == 'f';
}

std::string FormatSignedDb(double value, bool withSuffix)
{
  const char* suffix = withSuffix ? " dB" : "";
  if (std::fabs(value) < 0.05) return std::string("0.0") + suffix;
  return (value > 0.0 ? "+" : kMinusSign) + iplug::FormatFixed(std::fabs(value), 1) + suffix;
}

bool SetParamFromText(iplug::igraphics::IControl& control, int paramIdx, const char* text)
{
  iplug::IEditorDelegate* delegate = control.GetDelegate();
  if (paramIdx < 0 || !text || !delegate) return false;
  const iplug::IParam* param = delegate->GetParam(paramIdx);
  if (!param) return false;
  const std::optional<double> value = ParseTypedNumber(text, param->GetMin(), param->GetMax());
  if (!value) return false;
  delegate->BeginInformHostOfParamChangeFromUI(paramIdx);
  delegate->SendParameterValueFromUI(paramIdx, param->ToNormalized(*value));
  delegate->EndInformHostOfParamChangeFromUI(paramIdx);
  // The parameter may have stepped the value: every control of it shows what the host got.
  const double normalized = param->GetNormalized();
  if (iplug::igraphics::IGraphics* ui = control.GetUI())
    ui->ForControlWithParam(paramIdx, [&](iplug::igraphics::IControl& c)
                            { PushValueToControl(c, paramIdx, normalized); });
  return true;
}

void PushValueToControl(iplug::igraphics::IControl& control, int paramIdx, double normalized)
{
  control.SetValue(normalized, control.LinkedToParam(paramIdx));
  control.SetDirty(false);
}

} // namespace kestrovanmixer::editor
