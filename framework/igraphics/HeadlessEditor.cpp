/*
 * Drives an editor with no window. The constructor opens the delegate's editor with a
 * HeadlessPlatform attached and gives IGraphics a test clock. Each pointer, key and frame call is
 * then passed to the IGraphics platform entry points, after logical units are scaled to window
 * pixels. Pixel and Snapshot read the back buffer and undo premultiplication. Clicks, double
 * clicks and drags are built from presses, releases and clock advances. Dialog answers click the
 * centre of the item or button rectangle, or press Escape. Every call goes through UI(), which
 * throws once the editor is closed.
 */
#include "framework/igraphics/HeadlessEditor.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "framework/igraphics/IGEditorDelegate.h"
#include "framework/iplug/TextUtils.h"

namespace iplug
{
namespace igraphics
{

namespace
{
// Longer than any double-click time.
constexpr double kClickPause = 1.0;

// A back-buffer word as a colour: premultiplied in the buffer; the frame is opaque, but undo it for
// any alpha.
IColor Unpremultiplied(const unsigned char* word)
{
  // The word is copied rather than cast, so no alignment is needed. Read as a native 32-bit value,
  // alpha is the top byte, followed by red, green and blue.
  uint32_t argb = 0;
  std::memcpy(&argb, word, 4);
  const int a = static_cast<int>(argb >> 24);
  // Each channel is scaled by 255 / a, rounded by adding a / 2, and capped at 255. For example, 64
  // at alpha 128 gives (16320 + 64) / 128 = 128. Zero alpha yields zero channels, so there is no
  // division by zero.
  const auto channel = [a](uint32_t v)
  { return a == 0 ? 0 : std::min(255, static_cast<int>(((v & 0xFF) * 255 + a / 2) / a)); };
  return IColor(a, channel(argb >> 16), channel(argb >> 8), channel(argb));
}
} // namespace

HeadlessEditor::HeadlessEditor(IEditorDelegate& dlg, float screenScale) : mDelegate(dlg)
{
  mDelegate.SetContentScale(screenScale);
  // Gives the new IGraphics a HeadlessPlatform as its window. The cast relies on the view being an
  // IGraphics, and returning true reports that the attach succeeded.
  const auto attachHeadless = [](IEditorView& view)
  {
    static_cast<IGraphics&>(view).AttachPlatform(std::make_unique<HeadlessPlatform>());
    return true;
  };
  if (!mDelegate.OpenEditor(attachHeadless)) throw std::runtime_error("the editor did not open");
  // IGraphics reads time from mClock through this lambda, so only Advance moves the time it uses
  // for double clicks and tooltips.
  UI().SetClock([this] { return mClock; });
}

HeadlessEditor::~HeadlessEditor()
{
  Close();
}

bool HeadlessEditor::IsOpen() const
{
  return mDelegate.GetUI() != nullptr;
}

IGraphics& HeadlessEditor::UI() const
{
  IGraphics* graphics = GetGraphics(mDelegate);
  if (!graphics) throw std::logic_error("the editor is closed");
  return *graphics;
}

HeadlessPlatform& HeadlessEditor::Platform() const
{
  // The cast holds because the constructor attached a HeadlessPlatform.
  return static_cast<HeadlessPlatform&>(*UI().GetPlatform());
}

void HeadlessEditor::Close()
{
  mDelegate.CloseWindow();
}

float HeadlessEditor::Scale() const
{
  return UI().GetTotalScale();
}

void HeadlessEditor::Frame()
{
  UI().OnPlatformFrame();
}

IColor HeadlessEditor::Pixel(float x, float y) const
{
  const IGraphics::PixelView pixels = UI().GetBackBufferPixels();
  // Logical units become window pixels. For example, x = 10.6 at scale 2 is pixel 21. With no
  // frame yet, or a point off the buffer, the result is transparent.
  const int px = static_cast<int>(std::floor(x * Scale())), py = static_cast<int>(std::floor(y * Scale()));
  if (!pixels.data || px < 0 || py < 0 || px >= pixels.width || py >= pixels.height) return COLOR_TRANSPARENT;
  return Unpremultiplied(pixels.data + py * pixels.stride + 4 * px);
}

HeadlessEditor::Image HeadlessEditor::Snapshot() const
{
  const IGraphics::PixelView pixels = UI().GetBackBufferPixels();
  Image image;
  if (!pixels.data) return image;
  image.width = pixels.width;
  image.height = pixels.height;
  // The size is computed in size_t so a large frame's byte count is not limited by int.
  image.rgba.resize(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 4);
  unsigned char* out = image.rgba.data();
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x, out += 4)
    {
      const IColor c = Unpremultiplied(pixels.data + y * pixels.stride + 4 * x);
      out[0] = static_cast<unsigned char>(c.R);
      out[1] = static_cast<unsigned char>(c.G);
      out[2] = static_cast<unsigned char>(c.B);
      out[3] = static_cast<unsigned char>(c.A);
    }
  return image;
}

bool HeadlessEditor::SavePNG(const char* path) const
{
  return WritePNG(Snapshot(), path);
}

bool HeadlessEditor::WritePNG(const Image& image, const char* path)
{
  // A null path or an empty image fails without calling the writer. Rows are packed, so the stride
  // is width * 4.
  return path && !image.rgba.empty() &&
         stbi_write_png(path, image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

void HeadlessEditor::MouseMove(float x, float y, const IMouseMod& mod)
{
  UI().OnPlatformMouseMove(x * Scale(), y * Scale(), mod);
}

void HeadlessEditor::MouseDown(float x, float y, const IMouseMod& mod)
{
  // The pointer first moves there with no button, so the control under it is known before the
  // press. That move may close the editor, so the press is sent only while it is still open.
  UI().OnPlatformMouseMove(x * Scale(), y * Scale(), IMouseMod());
  if (IsOpen()) UI().OnPlatformMouseDown(x * Scale(), y * Scale(), mod);
}

void HeadlessEditor::MouseUp(float x, float y, const IMouseMod& mod)
{
  if (IsOpen()) UI().OnPlatformMouseUp(x * Scale(), y * Scale(), mod);
}

void HeadlessEditor::Click(float x, float y, const IMouseMod& mod)
{
  MouseDown(x, y, mod);
  MouseUp(x, y, mod);
  Advance(kClickPause);
}

void HeadlessEditor::DoubleClick(float x, float y, const IMouseMod& mod)
{
  MouseDown(x, y, mod);
  MouseUp(x, y, mod);
  // The second press follows 0.05 s later on the test clock, so IGraphics can pair the two presses
  // as one double click.
  Advance(0.05);
  MouseDown(x, y, mod);
  MouseUp(x, y, mod);
  Advance(kClickPause);
}

void HeadlessEditor::Drag(float x0, float y0, float x1, float y1, int steps, const IMouseMod& mod)
{
  MouseDown(x0, y0, mod);
  // Steps below 1 become one. Counting from 1 means the first move is already one step along and
  // the last lands exactly on (x1, y1). For example, four steps from y 0 to 100 move through 25,
  // 50, 75 and 100.
  steps = std::max(1, steps);
  // Moving stops if the editor closes, and MouseUp checks again.
  for (int i = 1; i <= steps && IsOpen(); ++i)
  {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    // The scale is read at every step: the drag may resize the editor.
    UI().OnPlatformMouseMove((x0 + (x1 - x0) * t) * Scale(), (y0 + (y1 - y0) * t) * Scale(), mod);
  }
  MouseUp(x1, y1, mod);
  Advance(kClickPause);
}

void HeadlessEditor::Wheel(float x, float y, float d, const IMouseMod& mod)
{
  UI().OnPlatformMouseMove(x * Scale(), y * Scale(), mod);
  if (IsOpen()) UI().OnPlatformMouseWheel(x * Scale(), y * Scale(), mod, d);
}

void HeadlessEditor::MouseLeave()
{
  UI().OnPlatformMouseLeave();
}

void HeadlessEditor::Key(EVirtualKey key, bool shift)
{
  IKeyPress press;
  press.vk = key;
  press.shift = shift;
  UI().OnPlatformKey(press);
}

void HeadlessEditor::Type(const char* utf8)
{
  // A null text types nothing. Each code point is sent as its own key press.
  for (char32_t cp : DecodeUtf8(utf8 ? utf8 : ""))
  {
    IKeyPress press;
    press.codepoint = cp;
    UI().OnPlatformKey(press);
  }
}

void HeadlessEditor::EnterText(const char* utf8)
{
  // Control+A selects the existing text and Delete clears it, so the typed text replaces the text
  // rather than adding to it.
  IKeyPress selectAll;
  selectAll.codepoint = 'a';
  selectAll.control = true;
  UI().OnPlatformKey(selectAll);
  Key(EVirtualKey::Delete);
  Type(utf8);
  Key(EVirtualKey::Enter);
}

void HeadlessEditor::AnswerPopup(std::initializer_list<int> itemPath)
{
  IGraphics& ui = UI();
  if (ui.NPopupLevels() == 0) throw std::logic_error("no popup is open");
  // With an empty path the loop does not run, so Escape is the whole answer.
  if (itemPath.size() == 0) Key(EVirtualKey::Escape);
  int level = 0;
  for (int item : itemPath)
  {
    // level counts the submenus entered so far, so each index is looked up in the menu opened by
    // the item before it.
    const IRECT r = ui.GetPopupItemRect(level, item);
    if (r.Empty())
    {
      Key(EVirtualKey::Escape);
      return;
    }
    // Resting on a submenu's item opens it (and it may then cover that item); the last item is
    // clicked.
    if (++level < static_cast<int>(itemPath.size()))
      MouseMove(r.MW(), r.MH());
    else
      Click(r.MW(), r.MH());
  }
}

void HeadlessEditor::AnswerMessageBox(EMsgBoxResult button)
{
  if (!UI().GetMessageBoxText()) throw std::logic_error("no message box is open");
  const IRECT r = UI().GetMessageBoxButtonRect(button);
  if (r.Empty())
    Key(EVirtualKey::Escape);
  else
    Click(r.MW(), r.MH());
}

} // namespace igraphics
} // namespace iplug
