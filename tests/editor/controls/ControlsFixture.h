#pragma once
// A stand-in for the plug-in with the product's parameter table, recording every host edit the
// editor sends, and an editor laid out by the test, opened headless.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/igraphics/HeadlessEditor.h"
#include "framework/igraphics/IGEditorDelegate.h"
#include "framework/igraphics/IGraphics.h"
#include "framework/iplug/TextUtils.h"

namespace controls_test
{
using namespace iplug;
using namespace iplug::igraphics;

enum
{
  kBypass = 0,
  kRange,
  kGroup,
  kWeight,
  kPriority,
  kRide,
  kTarget,
  kInput,
  kVoiceFloor,
  kOutput,
  kAutoNoiseFloor,
  kNumParams
};

inline const IColor kAccent(255, 0, 160, 230);

class ProductDelegate : public iplug::IGEditorDelegate
{
public:
  ProductDelegate() : IGEditorDelegate(kNumParams)
  {
    GetParam(kBypass)->InitBool("Bypass", false);
    GetParam(kRange)->InitDouble("Range", 10., 0., 30., 0.1, "dB");
    GetParam(kGroup)->InitEnum("Group", 0, {"A", "B", "C", "D"});
    GetParam(kWeight)->InitDouble("Weight", 0., -12., 12., 0.1, "dB");
    GetParam(kPriority)->InitBool("Priority", false);
    GetParam(kRide)->InitDouble("Ride", 0., 0., 12., 0.1, "dB");
    GetParam(kTarget)->InitDouble("Target", -20., -60., -6., 0.1, "dB");
    GetParam(kInput)->InitDouble("Input", 0., -24., 24., 0.1, "dB");
    GetParam(kVoiceFloor)->InitDouble("Voice Floor", -50., -80., 0., 0.5, "dB");
    GetParam(kOutput)->InitDouble("Output", 0., -24., 24., 0.1, "");
    GetParam(kOutput)->SetDisplayFunc([](double v, iplug::WDL_String& text)
                                      { text.Set((FormatFixed(v, 1) + " dB").c_str()); });
    GetParam(kAutoNoiseFloor)->InitBool("Auto Noise Floor", false);
    mMakeGraphicsFunc = [this] { return new IGraphics(*this, 542, 428, 60, drawScale); };
    mLayoutFunc = [this](IGraphics* g)
    {
      g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      g->EnableMouseOver(true);
      g->AttachPanelBackground(IPattern(IColor(255, 0, 0, 0)));
      if (layout) layout(*g);
    };
  }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override
  {
    events.push_back("begin " + std::to_string(paramIdx));
    open.push_back(paramIdx);
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override
  {
    events.push_back("end " + std::to_string(paramIdx));
    if (open.empty() || open.back() != paramIdx)
      ++faults;
    else
      open.pop_back();
  }
  void SendParameterValueFromUI(int paramIdx, double normalized) override
  {
    if (open.empty() || open.back() != paramIdx) ++faults;
    events.push_back("send " + std::to_string(paramIdx) + " " +
                     FormatFixed(GetParam(paramIdx)->FromNormalized(normalized), 2));
    IGEditorDelegate::SendParameterValueFromUI(paramIdx, normalized);
  }

  double Value(int paramIdx) { return GetParam(paramIdx)->Value(); }
  // A change from the host's side: stored and shown on the editor, never sent back.
  void SetFromHost(int paramIdx, double value)
  {
    GetParam(paramIdx)->Set(value);
    SendParameterValueFromDelegate(paramIdx, value, false);
  }
  // Every send inside its own edit, and every edit closed.
  bool EditsSound() const { return faults == 0 && open.empty(); }
  // The events of one parameter, in order.
  std::vector<std::string> EventsOf(int paramIdx) const
  {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (std::stoi(e.substr(e.find(' ') + 1)) == paramIdx) out.push_back(e);
    return out;
  }
  // How many sends, begins and ends of one parameter there were.
  int Count(const char* what, int paramIdx) const
  {
    int n = 0;
    for (const std::string& e : EventsOf(paramIdx))
      n += e.rfind(what, 0) == 0;
    return n;
  }

  std::function<void(IGraphics&)> layout;
  float drawScale = 1.f;
  std::vector<std::string> events;
  std::vector<int> open;
  int faults = 0;
};

// A test with the stand-in plug-in and its editor.
struct EditorTest : ::testing::Test
{
  // (Re)opens the editor at a draw scale, laid out by the test, and draws its first frame.
  void Open(std::function<void(IGraphics&)> layout, float scale = 1.f)
  {
    ed.reset();
    dlg.drawScale = scale;
    dlg.layout = std::move(layout);
    ed = std::make_unique<HeadlessEditor>(dlg);
    ed->Frame();
  }

  ProductDelegate dlg;
  std::unique_ptr<HeadlessEditor> ed;
};

// Records the drawing calls of the next frame.
struct Recording
{
  explicit Recording(HeadlessEditor& ed) : mEd(ed) { ed.UI().SetDrawRecorder(&calls); }
  ~Recording() { mEd.UI().SetDrawRecorder(nullptr); }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // The calls of one operation in one colour.
  std::vector<IDrawCall> Find(const char* op, const IColor& color) const
  {
    std::vector<IDrawCall> out;
    for (const IDrawCall& c : calls)
      if (c.op == op && c.color == color) out.push_back(c);
    return out;
  }
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> out;
    for (const IDrawCall& c : calls)
      if (c.op == "DrawText") out.push_back(c.text);
    return out;
  }

  std::vector<IDrawCall> calls;

private:
  HeadlessEditor& mEd;
};

// Renders a full frame while recording it.
inline std::unique_ptr<Recording> RecordFrame(HeadlessEditor& ed)
{
  auto rec = std::make_unique<Recording>(ed);
  ed.UI().SetAllControlsDirty();
  ed.Frame();
  return rec;
}

inline bool Near(const IColor& a, const IColor& b, int tolerance = 3)
{
  return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
         std::abs(a.B - b.B) <= tolerance;
}

} // namespace controls_test
