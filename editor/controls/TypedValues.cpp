/*
 * Helpers shared by the editor's text-entry controls. They recognise the word "off" and format
 * signed dB values. They also send a typed number to a parameter as one host gesture, then show
 * the stored value on every control bound to that parameter.
 */
#include "editor/controls/TypedValues.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/IEditorDelegate.h"
#include "framework/iplug/TextUtils.h"

namespace kestrovanmixer::editor
{

bool IsOffText(const char* text)
{
  if (!text) return false;
  const char* begin = text;
  // Trims blanks at both ends without copying, then requires exactly three letters. "  OFF "
  // passes; "offset" fails on its length.
  while (iplug::IsBlank(*begin))
    ++begin;
  const char* end = begin + std::strlen(begin);
  while (end > begin && iplug::IsBlank(end[-1]))
    --end;
  if (end - begin != 3) return false;
  // Lowers ASCII letters only, so the result does not depend on the locale.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(begin[0]) == 'o' && lower(begin[1]) == 'f' && lower(begin[2]) == 'f';
}

std::string FormatSignedDb(double value, bool withSuffix)
{
  const char* suffix = withSuffix ? " dB" : "";
  // Values that round to zero at one decimal, such as -0.04, show unsigned instead of as -0.0.
  if (std::fabs(value) < 0.05) return std::string("0.0") + suffix;
  // The sign is written apart from the magnitude, so -3.26 becomes the minus sign followed by
  // "3.3".
  return (value > 0.0 ? "+" : iplug::kMinusSign) + iplug::FormatFixed(std::fabs(value), 1) + suffix;
}

bool SetParamFromText(iplug::igraphics::IControl& control, int paramIdx, const char* text)
{
  iplug::IEditorDelegate* delegate = control.GetDelegate();
  // A negative index, null text or a control with no delegate sends nothing.
  if (paramIdx < 0 || !text || !delegate) return false;
  const iplug::IParam* param = delegate->GetParam(paramIdx);
  if (!param) return false;
  const std::optional<double> value = param->NumberTextToValue(text);
  if (!value) return false;
  // The Begin/Send/End bracket marks the change as one complete gesture for the host.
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
  // Writes into the control's value slot linked to paramIdx.
  control.SetValue(normalized, control.LinkedToParam(paramIdx));
  // false redraws without triggering the control's action, so the value is not sent back to the
  // delegate.
  control.SetDirty(false);
}

} // namespace kestrovanmixer::editor
