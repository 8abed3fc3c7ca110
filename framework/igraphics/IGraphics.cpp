/*
 * Implements how IGraphics owns its controls, handles sizing and the platform window, dispatches
 * pointer events and runs the frame loop. Every entry point from the platform, and Resize and
 * SetScreenScale, first opens a DispatchScope and then drops the event once Close has run.
 * Controls removed, or the object itself closed, during a handler are deleted only when the
 * outermost scope ends. Pointer positions arrive in window pixels and are divided by the total
 * scale into logical units. A press captures the hit control and opens host edits for its
 * parameters, which EndCapture closes. Each frame merges the dirty rectangles, draws them and
 * presents them in window pixels.
 */
#include "framework/igraphics/IGraphics.h"

#include <algorithm>
#include <cmath>

#include "framework/igraphics/IGraphicsBackEnd.h"
#include "framework/igraphics/IGraphicsPrivate.h"
#include "framework/igraphics/IPlatformWindow.h"
#include "framework/igraphics/TrueTypeFont.h"
#include "framework/iplug/IEditorDelegate.h"
#include "framework/platform/NativeWindow.h"

namespace iplug
{
namespace igraphics
{

namespace
{
// Two presses of the same button within this time and distance make a double click (the usual
// desktop defaults).
constexpr double kDoubleClickSeconds = 0.4;
// Multiplied by the screen scale and compared against window-pixel positions, so at screen scale 2
// the tolerance is 8 pixels.
constexpr float kDoubleClickPixels = 4.f;
// The scale limits of Resize.
constexpr float kMinDrawScale = 0.5f;
constexpr float kMaxDrawScale = 4.f;
// Beyond this many separate dirty rectangles one rectangle around all of them is cheaper.
constexpr size_t kMaxDirtyRects = 16;

// The default clock is steady, so changes to the wall clock cannot break double-click or hover
// timing.
double SteadySeconds()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Out-of-range arguments are clamped rather than rejected: w = 0 becomes 1, fps = 0 becomes 1,
// scale 8 becomes 4, and a NaN scale becomes 1.
IGraphics::IGraphics(IEditorDelegate& dlg, int w, int h, int fps, float scale)
    : mWidth(std::max(1, w)), mHeight(std::max(1, h)),
      mDrawScale(std::isfinite(scale) ? std::clamp(scale, kMinDrawScale, kMaxDrawScale) : 1.f),
      mDelegate(dlg), mFPS(std::max(1, fps)), mBackEnd(DrawingBackEnd::Create()), mClock(SteadySeconds)
{
  RecreateBackBuffer();
}

IGraphics::~IGraphics()
{
  // The platform window goes first: it may still refer to the back buffer.
  mPlatform.reset();
  // Controls are deleted directly here, not retired.
  mControls.clear();
  mRetired.clear();
}

// --- Controls ----------------------------------------------------------------------------------------

IControl* IGraphics::AttachControl(IControl* pControl, int ctrlTag, const char* group)
{
  // A null control attaches nothing and returns null.
  if (!pControl) return nullptr;
  // These links are set before any callback, so SetValue and OnInit can already reach the graphics
  // and the delegate.
  pControl->mGraphics = this;
  pControl->mDelegate = &mDelegate;
  pControl->mTag = ctrlTag;
  pControl->mGroup = group ? group : "";
  // Only slots bound to a parameter are seeded; unbound slots keep their own values.
  for (int i = 0; i < pControl->NVals(); ++i)
    if (const IParam* param = pControl->GetParam(i)) pControl->SetValue(param->GetNormalized(), i);
  // Ownership is taken before the callbacks run. Attach order is drawing order, and the last
  // control attached is the first offered the pointer.
  mControls.emplace_back(pControl);
  pControl->OnInit();
  pControl->OnAttached();
  pControl->OnResize();
  // The control is marked dirty, so the next frame draws it.
  pControl->SetDirty(false);
  return pControl;
}

IControl* IGraphics::AttachPanelBackground(const IPattern& pattern)
{
  // The panel covers the logical size at attach time; nothing here resizes it later.
  return AttachControl(
      new IPanelControl(IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)), pattern));
}

void IGraphics::RemoveAllControls()
{
  // Never the scope that deletes a closed IGraphics: Close calls this before it marks itself
  // closed, and reads its own state afterwards.
  DispatchScope scope(*this, false);
  // The capture ends before the controls are retired, so the host edits its press opened are
  // closed and no pointer to a retired control stays captured.
  EndCapture();
  CancelTextEntry();
  DismissPopup();
  // The hover pointer is dropped without calling OnMouseOut, because the control is about to be
  // retired.
  mMouseOver = nullptr;
  mTooltip.reset();
  // The controls move to mRetired. Called outside any handler, this scope brings the depth to
  // zero, so they are deleted as this method returns.
  Retire(mControls);
  mFullRedraw = true;
}

void IGraphics::Retire(std::vector<std::unique_ptr<IControl>>& controls)
{
  // Moves every control and leaves the source empty.
  for (auto& control : controls)
    mRetired.push_back(std::move(control));
  controls.clear();
}

void IGraphics::DeleteRetiredIfIdle(bool mayDeleteGraphics)
{
  // Inside a handler nothing is deleted; the outermost DispatchScope calls this again at depth
  // zero.
  if (mDispatchDepth > 0) return;
  mRetired.clear();
  // After delete this no member may be touched; the calling scope destructor returns straight
  // away.
  if (mClosing && mayDeleteGraphics) delete this;
}

IControl* IGraphics::GetControl(int index) const
{
  // An out-of-range index gives null rather than failing.
  return index >= 0 && index < NControls() ? mControls[static_cast<size_t>(index)].get() : nullptr;
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const
{
  // kNoTag, the default, never matches, even though untagged controls carry it.
  if (ctrlTag == kNoTag) return nullptr;
  for (const auto& control : mControls)
    if (control->mTag == ctrlTag) return control.get();
  return nullptr;
}

// The visitors iterate by index and re-check the count: a visited control may attach others.
void IGraphics::ForAllControls(const std::function<void(IControl&)>& func)
{
  for (size_t i = 0; i < mControls.size(); ++i)
    func(*mControls[i]);
}

void IGraphics::ForControlInGroup(const char* group, const std::function<void(IControl&)>& func)
{
  // A null group is treated as "", so it matches controls attached with either.
  const std::string name = group ? group : "";
  for (size_t i = 0; i < mControls.size(); ++i)
    if (mControls[i]->mGroup == name) func(*mControls[i]);
}

void IGraphics::ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func)
{
  // LinkedToParam returns kNoValIdx for a control with no slot bound to the parameter.
  for (size_t i = 0; i < mControls.size(); ++i)
    if (mControls[i]->LinkedToParam(paramIdx) != kNoValIdx) func(*mControls[i]);
}

void IGraphics::SetAllControlsDirty()
{
  for (const auto& control : mControls)
    control->SetDirty(false);
}

void IGraphics::SetControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  // An unknown tag is ignored.
  if (IControl* control = GetControlWithTag(ctrlTag)) control->SetValueFromDelegate(normalizedValue);
}

void IGraphics::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData)
{
  if (IControl* control = GetControlWithTag(ctrlTag)) control->OnMsgFromDelegate(msgTag, dataSize, pData);
}

void IGraphics::SetParameterValueFromDelegate(int paramIdx, double normalizedValue)
{
  // The value goes to the slot index that LinkedToParam reports, which need not be slot 0.
  ForControlWithParam(paramIdx, [&](IControl& control)
                      { control.SetValueFromDelegate(normalizedValue, control.LinkedToParam(paramIdx)); });
}

void IGraphics::EnableMouseOver(bool enable)
{
  mMouseOverEnabled = enable;
  // Turning hover off calls OnMouseOut on the current hover control and removes any tooltip.
  if (!enable) MouseOut();
}

void IGraphics::EnableTooltips(bool enable)
{
  mTooltipsEnabled = enable;
  if (enable) mMouseOverEnabled = true; // tooltips follow the pointer
  // Turning tooltips off removes one on show and repaints the dialog area it covered.
  if (!enable && mTooltip)
  {
    mTooltip.reset();
    DirtyDialogs();
  }
}

bool IGraphics::IsAttached(const IControl* pControl) const
{
  if (!pControl) return false;
  for (const auto& control : mControls)
    if (control.get() == pControl) return true;
  return false;
}

// --- Size and scale ----------------------------------------------------------------------------------

int IGraphics::WindowWidth() const
{
  // Example: 400 logical × draw scale 1.5 × screen scale 2 = 1200. For 333 × 1.5 × 1 = 499.5,
  // lround gives 500.
  return static_cast<int>(std::lround(static_cast<float>(mWidth) * mDrawScale * mScreenScale));
}

int IGraphics::WindowHeight() const
{
  return static_cast<int>(std::lround(static_cast<float>(mHeight) * mDrawScale * mScreenScale));
}

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize)
{
  DispatchScope scope(*this);
  if (mClosing) return;
  // A NaN or infinite scale keeps the present draw scale.
  if (!std::isfinite(scale)) scale = mDrawScale;
  scale = std::clamp(scale, kMinDrawScale, kMaxDrawScale);
  // The delegate may change w and h through their references; the results are then floored at 1.
  mDelegate.ConstrainEditorResize(w, h);
  w = std::max(1, w);
  h = std::max(1, h);
  // The no-op test runs after constraint and clamping, so asking for scale 0.1 when already at 0.5
  // changes nothing.
  if (w == mWidth && h == mHeight && scale == mDrawScale) return;

  const int oldW = mWidth, oldH = mHeight;
  const float oldScale = mDrawScale;
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  // The host may resize us again from inside this call (its onSize); what it settles on wins.
  if (!mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), needsPlatformResize) &&
      needsPlatformResize)
  {
    mWidth = oldW;
    mHeight = oldH;
    mDrawScale = oldScale;
    return;
  }
  if (mPlatform) mPlatform->SetSize(WindowWidth(), WindowHeight());
  RecreateBackBuffer();
  // Controls rescale after the back buffer is recreated, and layout runs after that.
  ForAllControls([](IControl& c) { c.OnRescale(); });
  if (mLayoutOnResize) mDelegate.LayoutUI(*this);
  // The pointer keeps its window position; its logical position follows the new scale.
  mFullRedraw = true;
}

void IGraphics::SetScreenScale(float scale)
{
  DispatchScope scope(*this);
  // A zero, negative, non-finite or unchanged scale is ignored.
  if (mClosing || !std::isfinite(scale) || scale <= 0.f || scale == mScreenScale) return;
  mScreenScale = scale;
  // Before the window exists the size is simply what the window will be created with.
  if (mPlatform)
  {
    // Unlike Resize, the host's answer is not checked: the new scale stays either way.
    mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), true);
    mPlatform->SetSize(WindowWidth(), WindowHeight());
  }
  RecreateBackBuffer();
  ForAllControls([](IControl& c) { c.OnRescale(); });
  mFullRedraw = true;
}

// --- Platform ---------------------------------------------------------------------------------------

void* IGraphics::OpenWindow(void* pParent)
{
  std::unique_ptr<IPlatformWindow> window = platform::CreateNativeWindow(*this, pParent);
  // When no native window can be made, nothing is attached and null is returned.
  if (!window) return nullptr;
  AttachPlatform(std::move(window));
  return mPlatform->GetHandle();
}

void IGraphics::AttachPlatform(std::unique_ptr<IPlatformWindow> platform)
{
  mPlatform = std::move(platform);
  // A null platform is accepted and detaches the window.
  if (mPlatform) mPlatform->SetSize(WindowWidth(), WindowHeight());
  mFullRedraw = true;
}

bool IGraphics::Close()
{
  // A second Close returns false, so the delegate does not delete the object twice.
  if (mClosing) return false;
  // Runs while mClosing is still false, so RemoveAllControls can cancel the text entry and dismiss
  // the popup.
  RemoveAllControls();
  // Unanswered boxes go unanswered: their handlers may reach what closes with the editor.
  mMessageBoxes.clear();
  mClosing = true;
  // With no text entry, popup or box left, this releases the keyboard focus.
  UpdateKeyboardFocus();
  // Inside a handler this returns false; the outermost DispatchScope then deletes the object
  // itself.
  return mDispatchDepth == 0;
}

ECursor IGraphics::SetMouseCursor(ECursor cursor)
{
  const ECursor previous = mCursor;
  mCursor = cursor;
  // The window is always given both the shape and the hidden state.
  if (mPlatform) mPlatform->SetCursor(mCursor, mCursorHidden);
  return previous;
}

void IGraphics::HideMouseCursor(bool hide)
{
  // Repeating the same state makes no platform call.
  if (mCursorHidden == hide) return;
  mCursorHidden = hide;
  if (mPlatform) mPlatform->SetCursor(mCursor, mCursorHidden);
}

bool IGraphics::OpenURL(const char* url, const char*, const char*, const char*)
{
  if (!url || !mPlatform) return false;
  const std::string address = url;
  const bool web = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
  // Any control byte or DEL, such as an embedded newline, refuses the address.
  const bool clean = std::none_of(address.begin(), address.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  return web && clean && mPlatform->OpenURL(url);
}

// --- Events ---------------------------------------------------------------------------------------

int IGraphics::GetEventFd() const
{
  // Without a window this returns -1, so there is nothing to poll.
  return mPlatform ? mPlatform->GetEventFd() : -1;
}

void IGraphics::OnPlatformEvents()
{
  DispatchScope scope(*this);
  if (!mClosing && mPlatform) mPlatform->ProcessEvents();
}

void IGraphics::OnPlatformMouseDown(float px, float py, const IMouseMod& mod)
{
  DispatchScope scope(*this);
  if (mClosing) return;
  // The raw window position is stored, because MouseDown measures double-click distance in window
  // pixels.
  mLastPx = px;
  mLastPy = py;
  mHaveLastPos = true;
  if (mTooltip)
  {
    mTooltip.reset();
    DirtyDialogs();
  }
  // Example: px 300 at draw scale 1.5 and screen scale 2 gives s = 3 and x = 100.
  const float s = GetTotalScale();
  MouseDown(px / s, py / s, mod);
}

void IGraphics::MouseDown(float x, float y, const IMouseMod& mod)
{
  const double now = Now();
  const float tolerance = kDoubleClickPixels * mScreenScale;
  // Both presses must use the same kind of button: two right presses, or two non-right presses.
  const bool doubleClick = mLastDownTime >= 0.0 && now - mLastDownTime <= kDoubleClickSeconds &&
                           std::fabs(mLastPx - mLastDownPx) <= tolerance &&
                           std::fabs(mLastPy - mLastDownPy) <= tolerance && mLastDownRight == mod.R;
  // A third press starts counting again.
  mLastDownTime = doubleClick ? -1.0 : now;
  mLastDownPx = mLastPx;
  mLastDownPy = mLastPy;
  mLastDownRight = mod.R;

  // Timing is updated even for a press that a dialog takes.
  if (DialogMouseDown(x, y)) return;
  // A second button while one is held belongs to the gesture in progress.
  if (mCapture) return;
  IControl* control = HitControl(x, y);
  // A disabled control takes the press, so nothing below it reacts, but does nothing with it.
  if (!control || control->IsDisabled()) return;

  if (doubleClick)
  {
    // A double click opens and closes its own edits around the handler.
    std::vector<int> edits;
    BeginEdits(*control, edits);
    control->OnMouseDblClick(x, y, mod);
    EndEdits(edits);
    // The release still goes to the control, with no edit open.
    if (IsAttached(control) && !IsModalOpen())
    {
      mCapture = control;
      mCaptureMod = mod;
    }
    return;
  }
  // Capture and edits are set before OnMouseDown, so a handler that removes the controls ends them
  // through RemoveAllControls.
  mCapture = control;
  mCaptureMod = mod;
  BeginEdits(*control, mCaptureEdits);
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnPlatformMouseUp(float px, float py, const IMouseMod& mod)
{
  DispatchScope scope(*this);
  if (mClosing) return;
  // The window position is kept for the drag deltas of the next move.
  mLastPx = px;
  mLastPy = py;
  mHaveLastPos = true;
  const float s = GetTotalScale();
  MouseUp(px / s, py / s, mod);
}

void IGraphics::MouseUp(float x, float y, const IMouseMod& mod)
{
  // While a popup or box is open, a release never reaches a control.
  if (IsModalOpen()) return;
  if (!mCapture) return;
  IControl* control = mCapture;
  // The cursor is shown again before the control's handler runs.
  if (mCursorHidden) HideMouseCursor(false);
  control->OnMouseUp(x, y, mod);
  // The handler may have ended the gesture itself (by removing the controls).
  EndCapture();
  // MouseOver skips while anything is captured, so hover is recomputed here at the release point.
  MouseOver(x, y, mod);
}

void IGraphics::OnPlatformMouseMove(float px, float py, const IMouseMod& mod)
{
  DispatchScope scope(*this);
  if (mClosing) return;
  const float s = GetTotalScale();
  // Deltas in window pixels divided by the present scale: a resize during a drag (the corner
  // scaler) does not make the pointer jump.
  const float dX = mHaveLastPos ? (px - mLastPx) / s : 0.f;
  // Example: px goes from 100 to 130 at s = 3, giving dX = 10. The first move after a leave has
  // zero delta.
  const float dY = mHaveLastPos ? (py - mLastPy) / s : 0.f;
  mLastPx = px;
  mLastPy = py;
  mHaveLastPos = true;
  const float x = px / s, y = py / s;

  // Dialogs come first and may take the move.
  if (DialogMouseMove(x, y)) return;
  if (mCapture)
  {
    if (mod.L || mod.R)
    {
      // A move with zero delta is not sent as a drag.
      if (dX != 0.f || dY != 0.f) mCapture->OnMouseDrag(x, y, dX, dY, mod);
      return;
    }
    // The release was lost (outside the window): end the gesture here.
    MouseUp(x, y, mod);
    return;
  }
  MouseOver(x, y, mod);
}

void IGraphics::MouseOver(float x, float y, const IMouseMod& mod)
{
  // There is no hover while dragging or while a modal dialog is open.
  if (!mMouseOverEnabled || mCapture || IsModalOpen()) return;
  IControl* control = HitControl(x, y);
  // A disabled control counts as no control, so it gets no hover.
  if (control && control->IsDisabled()) control = nullptr;
  if (control != mMouseOver)
  {
    if (mMouseOver) mMouseOver->OnMouseOut();
    // OnMouseOut may have removed the controls, leaving the hit control retired; in that case it
    // is not tracked.
    mMouseOver = IsAttached(control) ? control : nullptr;
    // The hover start time is restarted on every change of control.
    mHoverSince = Now();
    if (mTooltip)
    {
      mTooltip.reset();
      DirtyDialogs();
    }
  }
  if (mMouseOver) mMouseOver->OnMouseOver(x, y, mod);
}

void IGraphics::MouseOut()
{
  // The field is cleared before the handler, so a re-entrant MouseOut does not call OnMouseOut
  // twice.
  IControl* control = mMouseOver;
  mMouseOver = nullptr;
  if (control) control->OnMouseOut();
  if (mTooltip)
  {
    mTooltip.reset();
    DirtyDialogs();
  }
}

void IGraphics::OnPlatformMouseLeave()
{
  DispatchScope scope(*this);
  if (mClosing) return;
  // The next move after leaving has zero delta.
  mHaveLastPos = false;
  // During a drag the hover state is kept and the gesture continues.
  if (!mCapture) MouseOut();
}

void IGraphics::OnPlatformMouseWheel(float px, float py, const IMouseMod& mod, float d)
{
  DispatchScope scope(*this);
  // A zero or non-finite wheel step is ignored.
  if (mClosing || !std::isfinite(d) || d == 0.f) return;
  const float s = GetTotalScale();
  const float x = px / s, y = py / s;
  // There is no wheel input to controls during a drag.
  if (DialogMouseWheel(x, y, d) || mCapture) return;
  IControl* control = HitControl(x, y);
  if (!control || control->IsDisabled()) return;
  // The edits bracket just this one wheel step.
  std::vector<int> edits;
  BeginEdits(*control, edits);
  control->OnMouseWheel(x, y, mod, d);
  EndEdits(edits);
}

bool IGraphics::OnPlatformKey(const IKeyPress& key)
{
  DispatchScope scope(*this);
  if (mClosing) return false;
  // A modal dialog takes keys before a text entry does.
  if (IsModalOpen()) return ModalKey(key);
  if (mTextEntry) return TextEntryKey(key);
  // Returning false lets the host use keys that nothing here took.
  return false;
}

IControl* IGraphics::HitControl(float x, float y) const
{
  // Reverse order offers the topmost control first. Disabled controls are not skipped: the callers
  // decide what to do with them.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
  {
    IControl* control = it->get();
    if (!control->IsHidden() && !control->mIgnoreMouse && control->IsHit(x, y)) return control;
  }
  return nullptr;
}

void IGraphics::BeginEdits(IControl& control, std::vector<int>& params)
{
  params.clear();
  for (int i = 0; i < control.NVals(); ++i)
  {
    const int paramIdx = control.GetParamIdx(i);
    // Slots without a parameter are skipped, and a parameter bound to several slots opens once.
    // Slots bound to 3, 3 and 5 begin edits for 3 and 5.
    if (!control.GetParam(i) || std::find(params.begin(), params.end(), paramIdx) != params.end()) continue;
    params.push_back(paramIdx);
    mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
  }
}

void IGraphics::EndEdits(std::vector<int>& params)
{
  // The list is moved out first, so a re-entrant call during a host callback finds it empty and no
  // edit is closed twice.
  const std::vector<int> open = std::move(params);
  params.clear();
  for (int paramIdx : open)
    mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::EndCapture()
{
  // Capture is cleared before the edits close, so a callback cannot see a gesture that is ending.
  mCapture = nullptr;
  EndEdits(mCaptureEdits);
  if (mCursorHidden) HideMouseCursor(false);
}

// --- Frame loop -------------------------------------------------------------------------------------

void IGraphics::OnPlatformFrame()
{
  DispatchScope scope(*this);
  if (mClosing) return;
  UpdateTooltip();

  const IRECT all(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight));
  std::vector<IRECT> dirty;
  // A full redraw adds the whole editor once and is then reset.
  if (mFullRedraw) dirty.push_back(all);
  mFullRedraw = false;
  for (size_t i = 0; i < mControls.size(); ++i)
  {
    IControl& control = *mControls[i];
    if (!control.IsDirty()) continue;
    // Cleaned before drawing: a control that asks again while drawing is drawn at the next frame.
    control.SetClean();
    // The old drawn area is included, so a moved or shrunk control's old pixels are repainted.
    // (10,10,50,50) moved to (30,10,70,50) gives (10,10,70,50), padded to (6,6,74,54).
    dirty.push_back(control.mRECT.Union(control.mLastDrawnRECT).GetPadded(kPaintMargin));
  }
  if (mDialogsDirty)
  {
    // Both the present dialog area and the one last drawn are repainted, so a closed dialog is
    // cleared.
    dirty.push_back(DialogsArea().Union(mDialogsDrawn));
    mDialogsDirty = false;
  }

  std::vector<IRECT> region;
  for (const IRECT& r : dirty)
  {
    // Each rectangle is clipped to the editor; parts off the editor are dropped.
    IRECT clipped = r.Intersect(all);
    if (clipped.Empty()) continue;
    // Merge with everything it overlaps, until nothing overlaps any more.
    for (bool merged = true; merged;)
    {
      merged = false;
      for (auto it = region.begin(); it != region.end(); ++it)
      {
        if (it->Intersects(clipped))
        {
          clipped = clipped.Union(*it);
          region.erase(it);
          merged = true;
          break;
        }
      }
    }
    region.push_back(clipped);
  }
  // More than kMaxDirtyRects rectangles collapse into one rectangle around all of them.
  if (region.size() > kMaxDirtyRects)
  {
    IRECT u;
    for (const IRECT& r : region)
      u = u.Union(r);
    region = {u};
  }
  // When nothing is dirty, nothing is drawn or presented.
  if (region.empty()) return;
  DrawRegion(region);

  if (mPlatform)
  {
    const float s = GetTotalScale();
    std::vector<IRECT> pixels;
    for (const IRECT& r : region)
      pixels.push_back(r.GetScaled(s).GetPixelAligned().Intersect(
          IRECT(0.f, 0.f, static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()))));
    mPlatform->Present(pixels.data(), static_cast<int>(pixels.size()));
  }
}

} // namespace igraphics
} // namespace iplug
