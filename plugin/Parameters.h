#pragma once
// The plug-in's parameters by index; the index is also the VST3 parameter ID.

namespace iplug
{
class WDL_String;
}

namespace kestrovanmixer::plugin
{

enum EParams
{
  kParamBypass = 0,
  kParamRange,
  kParamGroup,
  kParamWeight,
  kParamPriority,
  kParamRide,
  kParamTarget,
  kParamInput,
  kParamVoiceFloor,
  kParamOutput,
  kParamAutoNoiseFloor,
  kNumParams
};

// The display of "Output": "0.0 dB" near zero, otherwise signed with one decimal ("+3.3 dB").
void OutputGainDisplayFunc(double value, iplug::WDL_String& text);

} // namespace kestrovanmixer::plugin
