#include "framework/iplug/IParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "framework/iplug/TextUtils.h"

namespace iplug
{

IParam::IParam() = default;

void IParam::InitCommon(EParamType type, const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, int flags, const char* group)
{
  mType = type;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mMin = minVal;
  mMax = std::max(maxVal, minVal);
  mStep = step > 0.0 ? step : 1.0;
  mFlags = flags;
  // As many decimals as the step has: 0.1 and 0.5 show one, 1 shows none.
  mDisplayPrecision = 0;
  for (double s = mStep; mDisplayPrecision < 6 && std::fabs(s - std::round(s)) > 1e-9; s *= 10.0)
    ++mDisplayPrecision;
  mDefault = minVal;
  mDefault = Constrain(defaultVal);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, EShape)
{
  InitCommon(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
  InitCommon(kTypeBool, name, defaultVal ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags, group);
  mDisplayTexts = {offText ? offText : "", onText ? onText : ""};
}

void IParam::InitEnum(const char* name, int defaultVal, std::vector<std::string> texts, int flags,
                      const char* group)
{
  const double maxVal = texts.empty() ? 0.0 : static_cast<double>(texts.size() - 1);
  InitCommon(kTypeEnum, name, defaultVal, 0.0, maxVal, 1.0, "", flags, group);
  mDisplayTexts = std::move(texts);
}

double IParam::Constrain(double value) const
{
  if (!std::isfinite(value)) value = mDefault;
  value = std::clamp(value, mMin, mMax);
  // The nearest step, a half step going up. A decimal half step (6.15 at steps of 0.1) has no exact
  // binary form and lands a hair to either side of the half: within a billionth of a step it counts
  // as the half, so that the same text snaps the same way whichever path read it.
  constexpr double kHalfStepTolerance = 1e-9;
  const double steps = std::floor((value - mMin) / mStep + 0.5 + kHalfStepTolerance);
  return std::clamp(mMin + steps * mStep, mMin, mMax);
}

double IParam::ToNormalized(double value) const
{
  const double range = mMax - mMin;
  if (!(range > 0.0)) return 0.0;
  const double n = (value - mMin) / range;
  return std::isfinite(n) ? std::clamp(n, 0.0, 1.0) : 0.0;
}

double IParam::FromNormalized(double normalized) const
{
  if (!std::isfinite(normalized)) return mDefault;
  return mMin + std::clamp(normalized, 0.0, 1.0) * (mMax - mMin);
}

int IParam::GetStepCount() const
{
  if (!GetStepped()) return 0;
  return static_cast<int>(std::lround((mMax - mMin) / mStep));
}

const char* IParam::GetDisplayText(int index) const
{
  if (index < 0 || index >= NDisplayTexts()) return "";
  return mDisplayTexts[static_cast<size_t>(index)].c_str();
}

void IParam::GetDisplay(double value, bool normalized, WDL_String& text, bool withDisplayText) const
{
  // A host asks for the text of an automation point: it reads what setting that point gives.
  if (normalized) value = Constrain(FromNormalized(value));
  if (mDisplayFunc)
  {
    mDisplayFunc(value, text);
    return;
  }
  if (withDisplayText && NDisplayTexts() > 0)
  {
    text.Set(GetDisplayText(static_cast<int>(std::lround(Constrain(value)))));
    return;
  }
  char buffer[64];
  // to_chars is locale-independent: a host's comma locale must not change the texts.
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, std::chars_format::fixed, mDisplayPrecision);
  *result.ptr = '\0';
  // "-0.0" reads as "0.0".
  if (std::strspn(buffer, "-0.") == std::strlen(buffer) && buffer[0] == '-')
    text.Set(buffer + 1);
  else
    text.Set(buffer);
}

bool IParam::StringToValue(const char* text, double& value) const
{
  if (!text) return false;
  for (int i = 0; i < NDisplayTexts(); ++i)
  {
    if (std::strcmp(text, GetDisplayText(i)) == 0)
    {
      value = mMin + i;
      return true;
    }
  }
  const std::optional<double> number = NumberTextToValue(text);
  if (!number) return false;
  value = *number;
  return true;
}

std::optional<double> IParam::NumberTextToValue(const char* text) const
{
  // Clamped first: a number too long for a double is an infinity, which Constrain would take for
  // damage.
  const std::optional<double> parsed = ParseUserNumber(text);
  if (!parsed) return std::nullopt;
  return Constrain(std::clamp(*parsed, mMin, mMax));
}

bool IParam::IsStorableValue(double value) const
{
  return std::isfinite(value) && value >= mMin && value <= mMax &&
         (!GetStepped() || Constrain(value) == value);
}

} // namespace iplug
