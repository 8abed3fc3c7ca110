#pragma once
// A stand-in for the plug-in's editor delegate with the switch and group parameters the small
// controls bind to, recording the host edits; and helpers over the draw recorder.

#include <functional>
#include <string>
#include <vector>

#include "framework/igraphics/HeadlessEditor.h"
#include "framework/igraphics/IGEditorDelegate.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/TextUtils.h"

namespace km_controls_test
{
using namespace iplug;
using namespace iplug::igraphics;

inline constexpr int kParamBypass = 0;
inline constexpr int kParamGroup = 2;
inline constexpr int kParamPriority = 4;
inline constexpr int kParamAutoNoiseFloor = 10;

// The editor is the product's 542 by 428 units, with both fonts loaded before the test's layout.
class StandInDelegate : public iplug::IGEditorDelegate
{
public:
  explicit StandInDelegate(float drawScale = 1.f) : IGEditorDelegate(11)
  {
    GetParam(kParamBypass)->InitBool("Bypass", false);
    GetParam(kParamGroup)->InitEnum("Group", 0, {"A", "B", "C", "D"});
    GetParam(kParamPriority)->InitBool("Priority", false);
    GetParam(kParamAutoNoiseFloor)->InitBool("Auto Noise Floor", true);
    mMakeGraphicsFunc = [this, drawScale] { return new IGraphics(*this, 542, 428, 60, drawScale); };
    mLayoutFunc = [this](IGraphics* g)
    {
      g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      g->LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
      g->EnableMouseOver(true);
      if (layout) layout(*g);
    };
  }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override
  {
    events.push_back("begin " + std::to_string(paramIdx));
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override
  {
    events.push_back("end " + std::to_string(paramIdx));
  }
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override
  {
    IGEditorDelegate::SendParameterValueFromUI(paramIdx, normalizedValue);
    events.push_back("send " + std::to_string(paramIdx) + " " + FormatFixed(normalizedValue, 3));
  }

  std::function<void(IGraphics&)> layout;
  std::vector<std::string> events;
};

// The calls of one frame in which only `control` is redrawn.
inline std::vector<IDrawCall> RecordDraw(HeadlessEditor& ed, IControl& control)
{
  ed.Frame();
  std::vector<IDrawCall> calls;
  ed.UI().SetDrawRecorder(&calls);
  control.SetDirty(false);
  ed.Frame();
  ed.UI().SetDrawRecorder(nullptr);
  return calls;
}

inline std::vector<IDrawCall> CallsOf(const std::vector<IDrawCall>& calls, const std::string& op)
{
  std::vector<IDrawCall> out;
  for (const IDrawCall& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

inline bool IsBlack(const IColor& c)
{
  return c.R == 0 && c.G == 0 && c.B == 0;
}

} // namespace km_controls_test
