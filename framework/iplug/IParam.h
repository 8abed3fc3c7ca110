#pragma once
// One plug-in parameter: its range, step, display and its value. The value is read by the audio
// thread and written from several threads, so it is one atomic word, always written whole.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/iplug/WDL_String.h"

namespace iplug
{

class IParam
{
public:
  enum EParamType
  {
    kTypeNone,
    kTypeBool,
    kTypeInt,
    kTypeEnum,
    kTypeDouble
  };
  enum EFlags
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
  };
  // Only the linear shape exists: no parameter of this system is skewed.
  enum EShape
  {
    kShapeLinear
  };
  using DisplayFunc = std::function<void(double value, WDL_String& text)>;

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "", EShape shape = kShapeLinear);
  void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = 0,
                const char* group = "", const char* offText = "off", const char* onText = "on");
  void InitEnum(const char* name, int defaultVal, std::vector<std::string> texts, int flags = 0,
                const char* group = "");
  void SetDisplayFunc(DisplayFunc func) { mDisplayFunc = std::move(func); }

  // Any thread. A non-finite value becomes the default before clamping and stepping, so no damaged
  // input can put NaN into a parameter. A value half way between two steps takes the upper one.
  double Constrain(double value) const;
  double ToNormalized(double value) const;
  double FromNormalized(double normalized) const;

  // A value read is no older than what the writer did before it stored the value.
  double Value() const { return mValue.load(std::memory_order_acquire); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }
  // Stores the constrained value; returns the previous one (atomic exchange).
  double Set(double value) { return mValue.exchange(Constrain(value), std::memory_order_acq_rel); }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  // Stores the constrained value only while the parameter still holds `expected` (an atomic compare and
  // exchange): false when another thread set it since.
  bool SetIf(double expected, double value)
  {
    return mValue.compare_exchange_strong(expected, Constrain(value), std::memory_order_acq_rel);
  }
  void SetToDefault() { Set(mDefault); }

  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  EParamType Type() const { return mType; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return !(mFlags & kFlagCannotAutomate); }
  bool GetStepped() const { return mType == kTypeBool || mType == kTypeEnum || (mFlags & kFlagStepped); }
  // The number of steps a host sees: 0 for a continuous parameter.
  int GetStepCount() const;
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const char* GetDisplayText(int index) const;

  // The text shown for the present value, or for `value`: a plain value, or with `normalized` a
  // normalised one, shown as the value the parameter would hold after SetNormalized with it.
  void GetDisplay(WDL_String& text, bool withDisplayText = true) const
  {
    GetDisplay(Value(), false, text, withDisplayText);
  }
  void GetDisplay(double value, bool normalized, WDL_String& text, bool withDisplayText = true) const;
  // Reads a number as ParseUserNumber reads it into the value the parameter would hold: clamped,
  // then stepped; none when the text holds no number. Every typed number and every number text of
  // the host comes through here, and is normalised only after this one step: a text a hair from a
  // half step then lands on the same step whoever gave it.
  std::optional<double> NumberTextToValue(const char* text) const;
  // Reads a display text, or a number as NumberTextToValue does, into a plain value; false when
  // neither fits.
  bool StringToValue(const char* text, double& value) const;
  // A value that a stored parameter list may hold: finite, inside the range and, for a stepped
  // parameter, on a step. Anything else in a stored list is damage, not a value to clamp.
  bool IsStorableValue(double value) const;

  std::atomic<double> mValue{0.0};

private:
  void InitCommon(EParamType type, const char* name, double defaultVal, double minVal, double maxVal,
                  double step, const char* label, int flags, const char* group);

  EParamType mType = kTypeNone;
  std::string mName;
  std::string mLabel;
  std::string mGroup;
  double mDefault = 0.0;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  int mDisplayPrecision = 0;
  int mFlags = 0;
  std::vector<std::string> mDisplayTexts;
  DisplayFunc mDisplayFunc;
};

static_assert(std::atomic<double>::is_always_lock_free);

} // namespace iplug
