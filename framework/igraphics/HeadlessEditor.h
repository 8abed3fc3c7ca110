#pragma once
// Opens a delegate's editor without a window and drives it as a user would: frames, pixels, pointer
// and keys in logical units, a test clock, and answers to popups, message boxes and text entries.
// For the framework's tests and the product's editor tests.

#include <initializer_list>
#include <string>
#include <vector>

#include "framework/igraphics/HeadlessPlatform.h"
#include "framework/igraphics/IGraphics.h"

namespace iplug
{
class IEditorDelegate;

namespace igraphics
{

class HeadlessEditor
{
public:
  // Opens the delegate's editor, which its mMakeGraphicsFunc makes as an IGraphics, at the given
  // platform window scale; the editor draws into its back buffer only and its dialogs are answered
  // through HeadlessPlatform.
  explicit HeadlessEditor(IEditorDelegate& dlg, float screenScale = 1.f);
  // Closes the editor if it is still open.
  ~HeadlessEditor();
  HeadlessEditor(const HeadlessEditor&) = delete;
  HeadlessEditor& operator=(const HeadlessEditor&) = delete;

  bool IsOpen() const;
  IGraphics& UI() const;
  HeadlessPlatform& Platform() const;
  void Close();

  // One tick of the frame loop: polls IsDirty, draws what changed.
  void Frame();
  // The pixel at a logical point of the last frame (window pixel floor(x * scale)).
  IColor Pixel(float x, float y) const;
  // The last frame in window pixels, rows of red, green, blue and alpha bytes (not premultiplied),
  // top row first; empty before the first frame.
  struct Image
  {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
  };
  Image Snapshot() const;
  // The last frame as a PNG file; false when it could not be written.
  bool SavePNG(const char* path) const;
  static bool WritePNG(const Image& image, const char* path);

  // Pointer, in logical units. Press and release leave the left button by default. Click and
  // DoubleClick advance the clock past the double-click time afterwards, so that two clicks of a
  // test never make a double click by accident.
  void MouseMove(float x, float y, const IMouseMod& mod = IMouseMod());
  void MouseDown(float x, float y, const IMouseMod& mod = IMouseMod(true));
  void MouseUp(float x, float y, const IMouseMod& mod = IMouseMod(true));
  void Click(float x, float y, const IMouseMod& mod = IMouseMod(true));
  void DoubleClick(float x, float y, const IMouseMod& mod = IMouseMod(true));
  // Press at (x0, y0), move in `steps` equal steps to (x1, y1), release.
  void Drag(float x0, float y0, float x1, float y1, int steps = 4, const IMouseMod& mod = IMouseMod(true));
  void Wheel(float x, float y, float d, const IMouseMod& mod = IMouseMod());
  void MouseLeave();

  void Key(EVirtualKey key, bool shift = false);
  // Types each character of a UTF-8 text.
  void Type(const char* utf8);
  // Replaces the open text entry's text and confirms it with Enter.
  void EnterText(const char* utf8);

  // The test clock (seconds), which IGraphics uses for double clicks and tooltips.
  void Advance(double seconds) { mClock += seconds; }
  double Now() const { return mClock; }

  // Answer the dialog open now as a user would, with the pointer, so that the answer arrives through
  // the dialog's completion call. A popup answer is the path of item indices through the submenus
  // (resting on each submenu's item, clicking the last); an empty path, or an item that is not
  // there, dismisses the popup with Escape. A button the message box lacks dismisses it with Escape.
  // Each throws std::logic_error when no such dialog is open.
  void AnswerPopup(std::initializer_list<int> itemPath);
  void AnswerMessageBox(EMsgBoxResult button);

private:
  float Scale() const;

  IEditorDelegate& mDelegate;
  double mClock = 1000.0;
};

} // namespace igraphics
} // namespace iplug
