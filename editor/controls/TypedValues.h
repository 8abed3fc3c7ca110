#pragma once
// The typed-value path of the editor's controls and its signed dB texts. A typed value is read
// leniently (a comma or a point, the Unicode minus, trailing units) and never through the process
// locale, by the parameter itself (iplug::IParam::NumberTextToValue), as the host's texts are.
// User-interface thread.

#include <string>

namespace iplug::igraphics
{
class IControl;
}

namespace kestrovanmixer::editor
{

// True for "off" in any letter case, blanks around it allowed.
bool IsOffText(const char* text);

// "0.0" below 0.05 in magnitude, else the value with one decimal signed "+" or U+2212, then " dB"
// when withSuffix.
std::string FormatSignedDb(double value, bool withSuffix);

// Sends a typed text to the parameter as one complete host edit through the control's delegate and
// shows the result on every control bound to it. False (and nothing sent) when the parameter does
// not exist or the text holds no number.
bool SetParamFromText(iplug::igraphics::IControl& control, int paramIdx, const char* text);

// Shows a parameter's normalised value on a control bound to it, without sending it anywhere.
void PushValueToControl(iplug::igraphics::IControl& control, int paramIdx, double normalized);

} // namespace kestrovanmixer::editor
