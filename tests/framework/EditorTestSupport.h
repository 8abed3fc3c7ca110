/*
 * Stands in for the host and for a control so tests can watch what the graphics layer does.
 * TestDelegate overrides the begin, end and send calls that a UI edit makes and records each one
 * as text in events. It also keeps a stack of open parameter indices, so a test can check that
 * every begin got its end and that no send came outside its own edit. Its graphics factory and
 * layout callback read width, height and layout only when the editor opens, so tests set these
 * fields first. ProbeControl appends "<name> <event>" to a log vector that it holds by reference
 * from the test.
 */
#pragma once
// A small editor delegate and a recording control for the graphics layer's tests.

#include <functional>
#include <string>
#include <vector>

#include "framework/igraphics/HeadlessEditor.h"
#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGEditorDelegate.h"
#include "framework/igraphics/IGraphics.h"

namespace km_test
{
using namespace iplug::igraphics;

// Parameters: 0 "Level" -10..10 dB (default 0, step 0.1), 1 "Switch" (bool), 2 "Mode" (3 texts),
// 3 "Gain" 0..1 (default 0.25, step 0.001). The editor is 200 by 100 units unless width and height
// say otherwise before it opens.
class TestDelegate : public iplug::IGEditorDelegate
{
public:
  explicit TestDelegate(float drawScale = 1.f) : IGEditorDelegate(4)
  {
    GetParam(0)->InitDouble("Level", 0.0, -10.0, 10.0, 0.1, "dB");
    GetParam(1)->InitBool("Switch", false);
    GetParam(2)->InitEnum("Mode", 0, {"A", "B", "C"});
    GetParam(3)->InitDouble("Gain", 0.25, 0.0, 1.0, 0.001);
    // Width and height are read when the editor is made, not here, so changing them after
    // construction still counts if it happens before the editor opens.
    mMakeGraphicsFunc = [this, drawScale] { return new IGraphics(*this, width, height, 60, drawScale); };
    mLayoutFunc = [this](IGraphics* g)
    {
      if (layout) layout(*g);
    };
  }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { Log("begin", paramIdx); }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { Log("end", paramIdx); }
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override
  {
    // A send counts as outside an edit unless the innermost open edit is for the same parameter:
    // with open = {0}, a send for 1 counts, and with open empty any send counts.
    if (open.empty() || open.back() != paramIdx) ++sendsOutsideEdit;
    // The base call runs before the event is recorded.
    IGEditorDelegate::SendParameterValueFromUI(paramIdx, normalizedValue);
    events.push_back("send " + std::to_string(paramIdx));
  }
  bool EditorResizeFromUI(int w, int h, bool needsPlatformResize) override
  {
    resizes.push_back({w, h});
    // Every requested size is recorded, even a refused one; refuseResize makes this return false
    // without calling the base.
    return !refuseResize && IGEditorDelegate::EditorResizeFromUI(w, h, needsPlatformResize);
  }

  // Every begin so far has had its end.
  bool EditsBalanced() const { return open.empty(); }

  int width = 200;
  int height = 100;
  std::function<void(IGraphics&)> layout;
  std::vector<std::string> events;
  std::vector<int> open;
  int sendsOutsideEdit = 0;
  std::vector<std::pair<int, int>> resizes;
  bool refuseResize = false;

private:
  void Log(const char* what, int paramIdx)
  {
    events.push_back(std::string(what) + " " + std::to_string(paramIdx));
    // A begin pushes its index, and an end pops only when it matches the innermost open index;
    // otherwise "unmatched end" is logged and the stack is left as it is.
    if (std::string(what) == "begin")
      open.push_back(paramIdx);
    else if (!open.empty() && open.back() == paramIdx)
      open.pop_back();
    else
      events.push_back("unmatched end");
  }
};

// Records the events it receives and fills its rectangle with a colour.
class ProbeControl : public IControl
{
public:
  ProbeControl(const IRECT& bounds, std::string name, std::vector<std::string>& log, int paramIdx = -1,
               IColor color = COLOR_WHITE)
      : IControl(bounds, paramIdx), mName(std::move(name)), mLog(log), mColor(color)
  {
  }

  void Draw(IGraphics& g) override { g.FillRect(mColor, mRECT); }
  void OnMouseDown(float x, float y, const IMouseMod&) override
  {
    Log("down", x, y);
    if (onDown) onDown();
  }
  void OnMouseUp(float x, float y, const IMouseMod&) override { Log("up", x, y); }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod&) override
  {
    Log("drag", x, y);
    dragSum[0] += dX;
    dragSum[1] += dY;
    if (onDrag) onDrag(dX, dY);
  }
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override
  {
    Log("dbl", x, y);
    // The base handler runs after the entry is logged, so any value change it makes comes after
    // "dbl".
    IControl::OnMouseDblClick(x, y, mod);
  }
  void OnMouseWheel(float x, float y, const IMouseMod&, float d) override
  {
    Log("wheel", x, y);
    // Only a bound control changes value, by 0.1 per unit of d; SetDirty runs either way.
    if (GetParam()) SetValue(GetValue() + 0.1 * d);
    SetDirty(true);
  }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override
  {
    // mMouseIsOver is tested before the base call updates it, so only the first move after
    // entering logs "over", however many moves follow.
    if (!mMouseIsOver) Log("over", x, y);
    IControl::OnMouseOver(x, y, mod);
  }
  void OnMouseOut() override
  {
    mLog.push_back(mName + " out");
    IControl::OnMouseOut();
  }
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override
  {
    // A null menu is recorded as -1.
    selections.push_back(menu ? menu->GetChosenItemIdx() : -1);
    selectedMenu = menu;
    selectedValIdx = valIdx;
  }
  void OnTextEntryCompletion(const char* str, int valIdx) override
  {
    // The text goes to the base only with a value index of 0 or more and useDefaultCompletion set;
    // otherwise it is stored, with null as "(null)".
    if (valIdx >= 0 && useDefaultCompletion)
      IControl::OnTextEntryCompletion(str, valIdx);
    else
      completions.push_back(str ? str : "(null)");
  }

  std::function<void()> onDown;
  std::function<void(float, float)> onDrag;
  // Sums every drag delta since construction and is never reset.
  float dragSum[2] = {0.f, 0.f};
  std::vector<int> selections;
  IPopupMenu* selectedMenu = nullptr;
  int selectedValIdx = -1;
  std::vector<std::string> completions;
  bool useDefaultCompletion = false;

private:
  void Log(const char* what, float, float) { mLog.push_back(mName + " " + what); }

  std::string mName;
  // A reference, so the test's log vector must outlive the control.
  std::vector<std::string>& mLog;
  IColor mColor;
};

} // namespace km_test
