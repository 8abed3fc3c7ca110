#pragma once
// The base of every editor control, and the stock controls ITextControl, IPanelControl and
// ISVGControl. A control is created on the heap and owned by the IGraphics it is attached to. It has
// a drawing rectangle (mRECT), a hit rectangle (mTargetRECT) and one or more value slots, each
// optionally bound to a parameter; values are normalised 0..1. User-interface thread only.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/igraphics/IGraphicsStructs.h"
#include "framework/igraphics/ISVG.h"
#include "framework/iplug/IPlugConstants.h"

namespace iplug
{
class IParam;
class IEditorDelegate;

namespace igraphics
{
class IGraphics;
class IPopupMenu;

inline constexpr int kNoValIdx = -1;

class IControl
{
public:
  using IActionFunction = std::function<void(IControl*)>;

  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction actionFunc = nullptr);
  virtual ~IControl();
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Pointer events, in the editor's logical units. For a control bound to parameters IGraphics
  // opens the host edits before OnMouseDown and closes them after OnMouseUp; a double click and a
  // wheel step are each one complete edit.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  // Sets the value under the pointer (every value when there is no single one) to its default.
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // d is in wheel steps: +1 away from the user.
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // Called at every pointer move over the control while mouse-over reports are on.
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();

  // A message from the plug-in (IEditorDelegate::SendControlMsgFromDelegate).
  virtual void OnMsgFromDelegate(int msgTag, int dataSize, const void* pData);
  // The answer to IGraphics::CreatePopupMenu: the menu that holds the chosen item, or null when the
  // menu was dismissed.
  virtual void OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx);
  // The confirmed text of IGraphics::CreateTextEntry. With valIdx >= 0 the default reads the text as
  // the bound parameter's value (its display texts or a number, never the process locale) and sends
  // it as one complete edit; with valIdx < 0 it does nothing.
  virtual void OnTextEntryCompletion(const char* str, int valIdx);

  // Lifecycle: OnInit and OnAttached once when attached, OnResize after that and whenever the
  // rectangles are set, OnRescale when the draw scale changes.
  virtual void OnInit() {}
  virtual void OnAttached() {}
  virtual void OnResize() {}
  virtual void OnRescale() {}

  virtual void Draw(IGraphics& g) = 0;

  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }
  // The value slot under a point, kNoValIdx when none or ambiguous.
  virtual int GetValIdxForPos(float x, float y) const;

  // Marks the control for redrawing. With triggerAction, also sends the value of valIdx (every
  // bound value for kNoValIdx) to the host, shows it on the other controls of the same parameter and
  // calls the action function.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  // Polled by the frame loop at every frame; true redraws the control.
  virtual bool IsDirty() { return mDirty; }
  void SetClean() { mDirty = false; }

  virtual void SetValue(double value, int valIdx = 0);
  double GetValue(int valIdx = 0) const;
  // A value from the plug-in: stored and redrawn, never sent back to the host.
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  // A value from another control of the same parameter.
  virtual void SetValueFromUserInput(double value, int valIdx = 0);
  // The bound parameter's default, sent to the host; every bound value for kNoValIdx.
  virtual void SetValueToDefault(int valIdx = kNoValIdx);

  int NVals() const { return static_cast<int>(mVals.size()); }
  // Grows or shrinks the value slots (at least one); new slots are unbound.
  void SetNVals(int nVals);
  int GetParamIdx(int valIdx = 0) const;
  void SetParamIdx(int paramIdx, int valIdx = 0);
  // The parameter bound to a value slot, null when none (or not attached).
  const IParam* GetParam(int valIdx = 0) const;
  // The value slot bound to paramIdx, kNoValIdx when none.
  int LinkedToParam(int paramIdx) const;

  virtual void SetText(const IText& text);
  const IText& GetText() const { return mText; }
  void SetTooltip(const char* tooltip) { mTooltip = tooltip ? tooltip : ""; }
  const char* GetTooltip() const { return mTooltip.c_str(); }

  virtual void Hide(bool hide);
  bool IsHidden() const { return mHide; }
  virtual void SetDisabled(bool disable);
  bool IsDisabled() const { return mDisabled; }

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& bounds) { mRECT = bounds; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  // Both rectangles, then OnResize and a redraw.
  void SetTargetAndDrawRECTs(const IRECT& bounds);

  void SetActionFunction(IActionFunction func) { mActionFunc = std::move(func); }
  int GetTag() const { return mTag; }
  const char* GetGroup() const { return mGroup.c_str(); }
  bool GetMouseIsOver() const { return mMouseIsOver; }

  // Opens a text entry over the control for the parameter of valIdx, holding its display text.
  void PromptUserInput(int valIdx = 0);
  void PromptUserInput(const IRECT& bounds, int valIdx = 0);

  // Set while attached, null before.
  IGraphics* GetUI() const { return mGraphics; }
  IEditorDelegate* GetDelegate() const { return mDelegate; }

  IRECT mRECT;
  IRECT mTargetRECT;
  IText mText;
  std::string mTooltip;
  // The most characters a text entry opened for this control takes.
  int mTextEntryLength = 7;
  bool mMouseIsOver = false;
  bool mIgnoreMouse = false;
  IBlend mBlend;

protected:
  // The bound parameter's normalised default for a slot, or the present value when unbound.
  double DefaultValue(int valIdx) const;

  IActionFunction mActionFunc;

private:
  friend class IGraphics;

  struct ValueSlot
  {
    int paramIdx = kNoParameter;
    double value = 0.0;
  };

  std::vector<ValueSlot> mVals;
  bool mHide = false;
  bool mDisabled = false;
  bool mDirty = true;
  int mTag = kNoTag;
  std::string mGroup;
  IGraphics* mGraphics = nullptr;
  IEditorDelegate* mDelegate = nullptr;
  // What the last frame painted for this control; a moved or hidden control repaints it.
  IRECT mLastDrawnRECT;
};

// A text in a rectangle, on an optional background colour.
class ITextControl : public IControl
{
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = IText(),
               const IColor& BGColor = COLOR_TRANSPARENT, bool setBoundsBasedOnStr = false);

  void Draw(IGraphics& g) override;
  void OnInit() override;

  // Redraws only when the text changed.
  virtual void SetStr(const char* str);
  const char* GetStr() const { return mStr.c_str(); }
  void SetBoundsBasedOnStr();

protected:
  std::string mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

// A filled rectangle, optionally framed; it ignores the mouse.
class IPanelControl : public IControl
{
public:
  IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame = false);

  void Draw(IGraphics& g) override;
  void SetPattern(const IPattern& pattern);

private:
  IPattern mPattern;
  bool mDrawFrame;
};

// An SVG drawing fitted into the control's rectangle.
class ISVGControl : public IControl
{
public:
  // Drawn straight into the frame (no cached layer): the drawing is small and rarely redrawn.
  ISVGControl(const IRECT& bounds, const ISVG& svg);

  void Draw(IGraphics& g) override;
  void SetSVG(const ISVG& svg);

private:
  ISVG mSVG;
};

} // namespace igraphics
} // namespace iplug
