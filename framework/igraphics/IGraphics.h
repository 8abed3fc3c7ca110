#pragma once
// The editor's drawing context and control host. It owns the controls (attach order is drawing
// order; the reverse is the order in which the pointer is offered), dispatches pointer and key
// events, runs the dirty-region frame loop, draws through the platform's drawing back end (Cairo on
// Linux, GDI+ on Windows) into a back buffer that the platform window shows, and hosts the popups, text
// entries, message boxes and tooltips, which it draws inside the editor so that they look and behave the same
// on every platform and in tests.
//
// Geometry: every rectangle is in logical units (the editor's fixed size, mWidth by mHeight). The
// window is that size times the draw scale times the platform window scale (the screen's scale).
// User-interface thread only.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGraphicsStructs.h"
#include "framework/igraphics/IPopupMenu.h"
#include "framework/igraphics/ISVG.h"
#include "framework/iplug/IEditorView.h"
#include "framework/iplug/IKeyPress.h"

namespace iplug
{
class IEditorDelegate;

namespace igraphics
{
class DrawingBackEnd;
class IPlatformWindow;
class TrueTypeFont;

enum EMsgBoxType
{
  kMB_OK = 0,
  kMB_OKCANCEL = 1,
  kMB_YESNOCANCEL = 3,
  kMB_YESNO = 4
};

enum EMsgBoxResult
{
  kNoResult = 0,
  kOK = 1,
  kCANCEL = 2,
  kYES = 6,
  kNO = 7
};

using IMsgBoxCompletionHandlerFunc = std::function<void(EMsgBoxResult)>;

// Key presses are the core's, which the host's view forwards too.
using iplug::EVirtualKey;
using iplug::IKeyPress;

// One drawing call as the recorder sees it, in logical units (see SetDrawRecorder).
struct IDrawCall
{
  std::string op;
  IColor color;
  IRECT rect;
  std::vector<float> args;
  std::string text;
  std::string font; // of a text
};

class IGraphics final : public IEditorView
{
public:
  // The logical size, frames per second of the frame loop, and the initial draw scale.
  IGraphics(IEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~IGraphics() override;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IEditorDelegate* GetDelegate() const { return &mDelegate; }

  // --- Controls -------------------------------------------------------------------------------
  // Takes ownership. The control's bound values start at their parameters' present values.
  IControl* AttachControl(IControl* pControl, int ctrlTag = kNoTag, const char* group = "");
  // A full-size panel under everything else, ignoring the mouse.
  IControl* AttachPanelBackground(const IPattern& pattern);
  // Removes and deletes every control. A drag in progress is ended (its host edits closed), an open
  // text entry cancelled and an open popup closed without answering; message boxes, which belong
  // to no control, stay. When this happens inside an event handler the controls are deleted once
  // the outermost handler returns, so no handler is left running on a deleted control.
  void RemoveAllControls() override;
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int index) const;
  // The first control attached with the tag, or null.
  IControl* GetControlWithTag(int ctrlTag) const;
  void ForAllControls(const std::function<void(IControl&)>& func);
  void ForControlInGroup(const char* group, const std::function<void(IControl&)>& func);
  // Every control with a value slot bound to the parameter.
  void ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func);
  void SetAllControlsDirty() override;
  // The delegate's values and messages: to the first control with the tag, or to every control
  // bound to the parameter.
  void SetControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) override;
  void SetParameterValueFromDelegate(int paramIdx, double normalizedValue) override;
  // When on, a resize runs the delegate's layout (LayoutUI) again.
  void SetLayoutOnResize(bool layoutOnResize) { mLayoutOnResize = layoutOnResize; }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }
  void EnableMouseOver(bool enable);
  void EnableTooltips(bool enable);
  bool TooltipsEnabled() const { return mTooltipsEnabled; }

  // --- Size and scale ----------------------------------------------------------------------------
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  float GetDrawScale() const override { return mDrawScale; }
  float GetPlatformWindowScale() const override { return mScreenScale; }
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  int FPS() const override { return mFPS; }
  // The window's size in window pixels: the logical size times both scales, rounded.
  int WindowWidth() const override;
  int WindowHeight() const override;
  // Sets the logical size (passed through the delegate's ConstrainEditorResize) and the draw scale
  // (held to 0.5..4). The window follows; with needsPlatformResize the host is asked to resize its
  // frame too, and when it refuses, the previous size and scale stay. A drag in progress continues.
  void Resize(int w, int h, float scale, bool needsPlatformResize = true) override;
  // The platform's window scale (the host's content scale); the window follows, the host is asked.
  void SetScreenScale(float scale) override;

  // Read-only outside this class: change them through Resize.
  int mWidth;
  int mHeight;
  float mDrawScale;

  // --- Resources ---------------------------------------------------------------------------------
  // Loads a TrueType font under an id, from an embedded resource by file name or from bytes.
  // False when the data is missing or not a font. Text in an unknown font id is drawn in the first
  // font loaded (nothing is drawn while no font is loaded).
  bool LoadFont(const char* fontID, const char* fileNameOrResID);
  bool LoadFont(const char* fontID, const void* data, int dataSize);
  // An SVG drawing from an embedded resource by file name or from bytes; empty on failure.
  ISVG LoadSVG(const char* fileNameOrResID, const char* units = "px", float dpi = 72.f);
  ISVG LoadSVG(const void* data, int dataSize, const char* units = "px", float dpi = 72.f);

  // --- Dialogs inside the editor -----------------------------------------------------------------
  // None of them runs an event loop of its own: each opens and returns at once, and the answer comes
  // through its completion call from a later event, so the host's loop and its timers keep going
  // while the user decides. While a popup or message box is open, the pointer and the keys go to it
  // (the window asks for the keyboard focus), not to the controls.
  //
  // Opens a one-line text entry over bounds holding str, at most control.mTextEntryLength
  // characters. Enter (or a click outside it) confirms through control.OnTextEntryCompletion,
  // Escape cancels. Ignored while another entry is open.
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str = "",
                       int valIdx = 0);
  IControl* GetControlInTextEntry() const;
  // Opens the menu under (or above) bounds. The choice, or null for a dismissed menu, reaches
  // control.OnPopupMenuSelection with valIdx once the user has made it; a control removed
  // meanwhile is not called. Ignored while a popup or message box is open.
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
  // Shows a box with the text, a caption and the buttons of the type. The text is shown whole: it
  // wraps at spaces, a word wider than the box (a long path) goes on over the next lines, and a text
  // taller than the editor scrolls (the wheel, Up and Down); only the caption is shortened to one
  // line. The answer reaches completionHandler once the user gives it: the button pressed, the first
  // button for Enter, and for Escape the answer that changes nothing (kOK for an OK box, kNO for a
  // YES/NO box, else kCANCEL). A box asked for while another popup or box is open waits for it.
  // Boxes still open when the editor closes are dropped, their handlers not called.
  void ShowMessageBox(const char* str, const char* caption, EMsgBoxType type,
                      IMsgBoxCompletionHandlerFunc completionHandler = nullptr);
  bool IsModalOpen() const { return mPopup || !mMessageBoxes.empty(); }

  // Returns the previous cursor.
  ECursor SetMouseCursor(ECursor cursor = ECursor::ARROW);
  // Hides the pointer (while a vector control is dragged with hideCursor set).
  void HideMouseCursor(bool hide = true);
  // Hands an http or https address to the system's browser; other schemes are refused, since
  // addresses may come from the network. The optional texts are not shown: the editor shows no
  // confirmation and no error for a browser that cannot be started.
  bool OpenURL(const char* url, const char* msgWindowTitle = nullptr, const char* confirmMsg = nullptr,
               const char* errMsgOnFailure = nullptr);

  // --- Drawing (inside Draw calls; logical units; outside a frame they draw nothing) -----------
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr);
  void DrawRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr,
                float thickness = 1.f);
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                     const IBlend* pBlend = nullptr);
  // Corner radii: top left, top right, bottom right, bottom left.
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR, float cRBL,
                     const IBlend* pBlend = nullptr);
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                     const IBlend* pBlend = nullptr, float thickness = 1.f);
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float cRTL, float cRTR, float cRBR, float cRBL,
                     const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillEllipse(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr);
  void DrawEllipse(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr,
                   float thickness = 1.f);
  void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend = nullptr);
  void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* pBlend = nullptr,
                  float thickness = 1.f);
  // Angles in degrees, 0 at 12 o'clock, growing clockwise; drawn from a1 to a2.
  void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
               const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
               const IBlend* pBlend = nullptr);
  // Lines have butt caps.
  void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* pBlend = nullptr,
                float thickness = 1.f);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* pBlend = nullptr);
  void DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* pBlend = nullptr, float thickness = 1.f);
  void FillConvexPolygon(const IColor& color, const float* x, const float* y, int nPoints,
                         const IBlend* pBlend = nullptr);
  void DrawConvexPolygon(const IColor& color, const float* x, const float* y, int nPoints,
                         const IBlend* pBlend = nullptr, float thickness = 1.f);
  // Text in a rectangle, aligned by the style. Invalid UTF-8 bytes are skipped.
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend = nullptr);
  // The advance width of the text in logical units; bounds becomes the rectangle the text takes
  // when drawn in bounds.
  float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
  float MeasureText(const IText& text, const char* str) const;
  // Text never spills out of the rectangle it is drawn in: this is str when it is at most width
  // wide, else its longest start of whole characters followed by "…" that is; empty when not even
  // "…" is.
  std::string FitText(const IText& text, const std::string& str, float width) const;
  // The drawing fitted (aspect kept, centred) into bounds.
  void DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* pBlend = nullptr);
  // Clips the following drawing of the present control to bounds; an empty rectangle removes it.
  void PathClipRegion(const IRECT& bounds = IRECT());

  // --- Dialog state, for tests and scripted answers ------------------------------------------------
  int NPopupLevels() const;
  // Item itemIdx of popup level `level` (0 is the menu itself, 1 an open submenu, ...); empty when
  // there is no such item.
  IRECT GetPopupItemRect(int level, int itemIdx) const;
  // The button of the box on show that answers `button`; empty when there is none.
  IRECT GetMessageBoxButtonRect(EMsgBoxResult button) const;
  // The text of the box on show, or null.
  const char* GetMessageBoxText() const;
  const char* GetTextEntryText() const;
  IRECT GetTextEntryRect() const;
  const char* GetTooltipText() const;

  // Records every drawing call into *pSink (null stops). For tests.
  void SetDrawRecorder(std::vector<IDrawCall>* pSink) { mRecorder = pSink; }

  // --- Platform side -------------------------------------------------------------------------------
  // Opens the native window inside the parent; returns its handle, null on failure.
  void* OpenWindow(void* pParent) override;
  void AttachPlatform(std::unique_ptr<IPlatformWindow> platform);
  IPlatformWindow* GetPlatform() const { return mPlatform.get(); }
  // Ends every gesture and dialog (unanswered) and removes the controls; the delegate then deletes this
  // object (at once when it returns true, else it deletes itself when the outermost handler returns).
  bool Close() override;

  // Events from the platform, in window pixels.
  void OnPlatformMouseDown(float px, float py, const IMouseMod& mod);
  void OnPlatformMouseUp(float px, float py, const IMouseMod& mod);
  // A move; a drag while a button is held.
  void OnPlatformMouseMove(float px, float py, const IMouseMod& mod);
  void OnPlatformMouseWheel(float px, float py, const IMouseMod& mod, float d);
  void OnPlatformMouseLeave();
  // True when the key was used (by a text entry or a dialog).
  bool OnPlatformKey(const IKeyPress& key) override;
  // The platform window's event descriptor (-1 without a window), and the call that handles the
  // events waiting there.
  int GetEventFd() const override;
  void OnPlatformEvents() override;
  // The frame tick: polls every control's IsDirty, draws what changed and shows it.
  void OnPlatformFrame() override;
  // Draws everything again at the next frame.
  void InvalidateAll() { mFullRedraw = true; }

  // The back buffer's pixels on any platform: rows of premultiplied 32-bit words 0xAARRGGBB in the
  // machine's (little-endian) order, top row first. Valid until the next frame or resize.
  struct PixelView
  {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
  };
  PixelView GetBackBufferPixels() const;

  // The clock for double clicks and tooltips, in seconds; tests put their own in.
  void SetClock(std::function<double()> clock) { mClock = std::move(clock); }
  double Now() const { return mClock(); }

private:
  struct TextEntry;
  struct Popup;
  struct MessageBox;
  struct Tooltip;
  // Counts the handlers running; removed controls, and a closed IGraphics itself, are deleted when
  // the outermost one returns. Constructed first in every entry point, so it is destroyed last.
  class DispatchScope
  {
  public:
    explicit DispatchScope(IGraphics& g, bool mayDeleteGraphics = true)
        : mGraphics(g), mMayDeleteGraphics(mayDeleteGraphics)
    {
      ++mGraphics.mDispatchDepth;
    }
    ~DispatchScope()
    {
      if (--mGraphics.mDispatchDepth == 0) mGraphics.DeleteRetiredIfIdle(mMayDeleteGraphics);
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

  private:
    IGraphics& mGraphics;
    bool mMayDeleteGraphics;
  };

  // Events, in logical units.
  void MouseDown(float x, float y, const IMouseMod& mod);
  void MouseUp(float x, float y, const IMouseMod& mod);
  void MouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void MouseOver(float x, float y, const IMouseMod& mod);
  void MouseOut();
  IControl* HitControl(float x, float y) const;
  bool IsAttached(const IControl* pControl) const;
  void BeginEdits(IControl& control, std::vector<int>& params);
  void EndEdits(std::vector<int>& params);
  void EndCapture();
  void Retire(std::vector<std::unique_ptr<IControl>>& controls);
  void DeleteRetiredIfIdle(bool mayDeleteGraphics);

  // Dialogs (IGraphicsDialogs.cpp).
  void DrawDialogs();
  IRECT DialogsArea() const;
  bool DialogMouseDown(float x, float y);
  bool DialogMouseMove(float x, float y);
  bool DialogMouseWheel(float x, float y, float d);
  bool TextEntryKey(const IKeyPress& key);
  bool ModalKey(const IKeyPress& key);
  void CommitTextEntry();
  void CancelTextEntry();
  // A popup or message box opened: the press that opened it ends (its release goes to the dialog).
  void BeginModal();
  // Closes the popup and answers its control with the menu holding the choice, or null.
  void ClosePopup(IPopupMenu* chosen);
  // Closes the popup without answering: its control is going.
  void DismissPopup();
  // The box on show: the first one asked for, once no popup covers it; null when there is none.
  MessageBox* ShownMessageBox() const;
  // Closes the box on show and hands its handler the answer.
  void AnswerMessageBox(EMsgBoxResult result);
  // The window holds the keyboard exactly while a text entry, popup or message box is open.
  void UpdateKeyboardFocus();
  void LayoutPopupLevel(size_t level, const IRECT& anchor, bool beside);
  void OpenSubmenu(size_t level, int itemIdx);
  int PopupItemAt(size_t level, float x, float y) const;
  void LayoutMessageBox(MessageBox& box);
  // Moves the lines shown by so many (down when positive), within the text.
  void ScrollMessageBox(MessageBox& box, int lines);
  void UpdateTooltip();
  void DirtyDialogs();
  const IText& DialogText() const;

  // Drawing helpers (IGraphicsDrawing.cpp).
  void Record(const char* op, const IColor& color, const IRECT& rect, std::initializer_list<float> args = {},
              const char* text = nullptr, const char* font = nullptr);
  void RecordPolygon(const char* op, const IColor& color, const float* x, const float* y, int nPoints,
                     std::initializer_list<float> args);
  void RecreateBackBuffer();
  void DrawRegion(const std::vector<IRECT>& region);
  TrueTypeFont* FindFont(const char* fontID) const;
  void DrawTextRun(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend,
                   const IColor& color);

  IEditorDelegate& mDelegate;
  int mFPS;
  float mScreenScale = 1.f;
  bool mLayoutOnResize = false;
  bool mMouseOverEnabled = false;
  bool mTooltipsEnabled = false;

  std::vector<std::unique_ptr<IControl>> mControls;
  // Controls removed inside a handler, deleted once no handler runs.
  std::vector<std::unique_ptr<IControl>> mRetired;
  int mDispatchDepth = 0;
  // A control may paint this far outside its rectangle (halos, marker lines); the frame loop
  // repaints that margin with it.
  static constexpr float kPaintMargin = 4.f;
  bool mClosing = false;

  // The pressed control and the parameters whose host edits its press opened.
  IControl* mCapture = nullptr;
  std::vector<int> mCaptureEdits;
  IMouseMod mCaptureMod;
  IControl* mMouseOver = nullptr;
  float mLastPx = 0.f, mLastPy = 0.f;
  bool mHaveLastPos = false;
  double mLastDownTime = -1.0;
  float mLastDownPx = 0.f, mLastDownPy = 0.f;
  bool mLastDownRight = false;
  ECursor mCursor = ECursor::ARROW;
  bool mCursorHidden = false;

  std::unique_ptr<TextEntry> mTextEntry;
  std::unique_ptr<Popup> mPopup;
  // In the order they were asked for; the first one is on show.
  std::vector<std::unique_ptr<MessageBox>> mMessageBoxes;
  bool mHasKeyboardFocus = false;
  std::unique_ptr<Tooltip> mTooltip;
  double mHoverSince = 0.0;
  IRECT mDialogsDrawn;

  std::map<std::string, std::unique_ptr<TrueTypeFont>> mFonts;
  TrueTypeFont* mFirstFont = nullptr;

  std::unique_ptr<IPlatformWindow> mPlatform;
  std::unique_ptr<DrawingBackEnd> mBackEnd;
  bool mFullRedraw = true;
  bool mDialogsDirty = false;
  // A frame is being drawn: the drawing calls work only then.
  bool mInFrame = false;
  std::vector<IDrawCall>* mRecorder = nullptr;
  std::function<double()> mClock;
};

} // namespace igraphics
} // namespace iplug
