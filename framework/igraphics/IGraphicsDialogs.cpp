// The dialogs IGraphics draws inside the editor: text entries, popup menus, message boxes and
// tooltips. They look and behave the same on every platform and in headless tests, and a test can
// answer them through the same pointer and key events a user makes. None runs a loop of its own:
// the events that answer them arrive through the host's loop like any other.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/igraphics/IGraphics.h"
#include "framework/igraphics/IGraphicsPrivate.h"
#include "framework/igraphics/IPlatformWindow.h"
#include "framework/iplug/TextUtils.h"

namespace iplug
{
namespace igraphics
{

namespace
{
// Menu geometry in editor units: item and separator rows, padding above and below the items, and
// the columns for the tick and the submenu arrow.
constexpr float kItemHeight = 20.f;
constexpr float kSeparatorHeight = 9.f;
constexpr float kMenuPad = 4.f;
constexpr float kCheckColumn = 20.f;
constexpr float kArrowColumn = 16.f;
constexpr float kMinMenuWidth = 120.f;
// The drop shadow is offset right and down by this much.
constexpr float kShadow = 3.f;
// The pointer rests this long on a control before its tooltip shows (a common desktop delay).
constexpr double kTooltipDelaySeconds = 0.6;
// Message boxes: inner margin, where the text starts (below the caption), one text line, the buttons.
constexpr float kBoxPad = 16.f;
// With the padding, these four add up to 94 units of fixed height in a message box, outside its
// text lines.
constexpr float kBoxTextTop = 38.f;
constexpr float kBoxLineHeight = 18.f;
constexpr float kBoxButtonHeight = 24.f;

// Colour arguments come alpha first, then red, green and blue, as the alpha-only frame and shadow
// colours show.
const IColor kPanelColor(255, 36, 36, 36);
const IColor kPanelFrame(70, 255, 255, 255);
const IColor kHoverColor(255, 64, 64, 64);
const IColor kTextColor(255, 235, 235, 235);
const IColor kDimTextColor(255, 120, 120, 120);
const IColor kShadowColor(90, 0, 0, 0);

float ItemHeight(const IPopupMenu::Item& item)
{
  // Separators are shorter rows. Every layout, hit test and scroll bound goes through this
  // function, so they all agree.
  return item.GetIsSeparator() ? kSeparatorHeight : kItemHeight;
}

float ContentHeight(const IPopupMenu& menu)
{
  // The sum is padding top and bottom plus each row. Three items and one separator give 8 + 60 + 9
  // = 77.
  float h = 2.f * kMenuPad;
  for (int i = 0; i < menu.NItems(); ++i)
    h += ItemHeight(*menu.GetItem(i));
  return h;
}

bool Fits(const IGraphics& g, const IText& text, std::string_view str, float width)
{
  // The text is copied into a std::string because MeasureText needs a terminated C string.
  return g.MeasureText(text, std::string(str).c_str()) <= width;
}

// Where a word wider than the width is cut: after its last "/" or "\" that fits, so that a path
// breaks between its folders, else after its last whole character that fits (at least one).
size_t WordBreak(const IGraphics& g, const IText& text, std::string_view word, float width)
{
  // The search starts after the first character, so at least one character is always returned. It
  // then grows by one whole UTF-8 character while the longer prefix still fits.
  size_t fit = NextUtf8Boundary(word, 0);
  while (fit < word.size() && Fits(g, text, word.substr(0, NextUtf8Boundary(word, fit)), width))
    fit = NextUtf8Boundary(word, fit);
  // A separator in the first place would leave it alone on its line.
  const size_t separator = word.substr(0, fit).find_last_of("/\\");
  // Suppose "abc/defgh" fits only as far as "abc/de". Then the cut falls after the "/" and returns
  // 4, so "abc/" makes up the line.
  return separator != std::string_view::npos && separator > 0 ? separator + 1 : fit;
}

// The text in lines no wider than width, broken at spaces and line feeds. A word wider than the
// width starts a line and goes on over the next ones, so every character is shown: no line is
// shortened. Spaces at a break are dropped, those inside a line kept.
std::vector<std::string> WrapText(const IGraphics& g, const IText& text, std::string_view str, float width)
{
  // A text of "hello world" with a width that holds only "hello wor" gives the lines "hello" and
  // "world".
  std::vector<std::string> lines;
  size_t paragraphStart = 0;
  // The loop condition uses <= so that the text after the last line feed is also handled. A text
  // ending in a line feed therefore yields an empty final paragraph.
  while (paragraphStart <= str.size())
  {
    // Two line feeds in a row give an empty paragraph, which becomes an empty line.
    const size_t paragraphEnd = std::min(str.find('\n', paragraphStart), str.size());
    const std::string_view paragraph = str.substr(paragraphStart, paragraphEnd - paragraphStart);
    paragraphStart = paragraphEnd + 1;
    std::string line;
    size_t pos = 0;
    while (pos < paragraph.size())
    {
      const size_t wordStart = paragraph.find_first_not_of(' ', pos);
      if (wordStart == std::string_view::npos) break;
      const size_t wordEnd = std::min(paragraph.find(' ', wordStart), paragraph.size());
      std::string_view word = paragraph.substr(wordStart, wordEnd - wordStart);
      // The candidate line includes the spaces since the last word, so spaces between words on one
      // line are kept.
      const std::string joined = line + std::string(paragraph.substr(pos, wordEnd - pos));
      pos = wordEnd;
      if (Fits(g, text, joined, width))
      {
        line = joined;
        continue;
      }
      // On a break, the new line starts with the word alone, so the spaces before it are dropped.
      if (!line.empty()) lines.push_back(std::move(line));
      // Only a word too wide for any line is cut. Its pieces fill whole lines, and the rest that
      // fits starts the next line.
      while (!word.empty() && !Fits(g, text, word, width))
      {
        const size_t cut = WordBreak(g, text, word, width);
        lines.emplace_back(word.substr(0, cut));
        word.remove_prefix(cut);
      }
      line = word;
    }
    // Every paragraph adds at least one line, even an empty one.
    lines.push_back(std::move(line));
  }
  // An empty text, or a final line feed, adds no line.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}
} // namespace

const IText& IGraphics::DialogText() const
{
  // The editor's first font: the framework knows no font by name.
  static const IText text(13.f, kTextColor, "", EAlign::Near, EVAlign::Middle);
  // A single style, built on first use, shared by every dialog for layout and drawing.
  return text;
}

void IGraphics::DirtyDialogs()
{
  // This only sets a flag. Nothing is redrawn here.
  mDialogsDirty = true;
}

IRECT IGraphics::DialogsArea() const
{
  // The area covers each open dialog, grown by a pixel so that antialiased edges are included.
  IRECT area;
  if (mTextEntry) area = area.Union(mTextEntry->rect.GetPadded(1.f));
  if (mTooltip) area = area.Union(mTooltip->rect.GetPadded(1.f));
  if (mPopup)
    for (const auto& level : mPopup->levels)
      area = area.Union(level.rect.GetPadded(0.f, 0.f, kShadow, kShadow).GetPadded(1.f));
  // A shown message box dims the whole editor, so the area becomes all of it.
  if (ShownMessageBox()) area = IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight));
  return area;
}

// --- Text entry --------------------------------------------------------------------------------------

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str,
                                int valIdx)
{
  // Nothing happens while an entry is already open, while closing, or for a control that is not
  // attached.
  DispatchScope scope(*this);
  if (mTextEntry || mClosing || !IsAttached(&control)) return;
  mTextEntry = std::make_unique<TextEntry>();
  mTextEntry->control = &control;
  mTextEntry->style = text;
  mTextEntry->rect = bounds;
  mTextEntry->text = str ? str : "";
  // The whole text starts selected, so typing replaces it.
  mTextEntry->caret = mTextEntry->text.size();
  // The caret and anchor are byte offsets into text. The selection runs between them, in either
  // order.
  mTextEntry->anchor = 0;
  // A length of zero or less means no limit, as the check when typing shows.
  mTextEntry->maxChars = control.mTextEntryLength;
  mTextEntry->valIdx = valIdx;
  UpdateKeyboardFocus();
  DirtyDialogs();
}

IControl* IGraphics::GetControlInTextEntry() const
{
  return mTextEntry ? mTextEntry->control : nullptr;
}

void IGraphics::CommitTextEntry()
{
  std::unique_ptr<TextEntry> entry = std::move(mTextEntry);
  if (!entry) return;
  UpdateKeyboardFocus();
  DirtyDialogs();
  // The entry leaves mTextEntry before the callback runs, so the control sees no open entry and
  // may start a new one. Only a control still attached receives the text.
  if (IsAttached(entry->control)) entry->control->OnTextEntryCompletion(entry->text.c_str(), entry->valIdx);
}

void IGraphics::CancelTextEntry()
{
  if (!mTextEntry) return;
  // Cancelling sends no callback to the control.
  mTextEntry.reset();
  UpdateKeyboardFocus();
  DirtyDialogs();
}

bool IGraphics::TextEntryKey(const IKeyPress& key)
{
  // The caller must have an entry open. from and to order the selection as byte offsets and are
  // fixed before any edit.
  TextEntry& e = *mTextEntry;
  const size_t from = std::min(e.caret, e.anchor), to = std::max(e.caret, e.anchor);
  const auto eraseSelection = [&]
  {
    e.text.erase(from, to - from);
    e.caret = e.anchor = from;
  };
  const auto move = [&](size_t pos)
  {
    e.caret = pos;
    if (!key.shift) e.anchor = pos;
  };
  switch (key.vk)
  {
  case EVirtualKey::Enter:
  case EVirtualKey::Tab:
    // Returns right away: commit and cancel destroy the entry that e refers to, and both already
    // mark the dialogs dirty.
    CommitTextEntry();
    return true;
  case EVirtualKey::Escape:
    CancelTextEntry();
    return true;
  case EVirtualKey::Backspace:
    // Removes the selection if there is one. Otherwise it removes one whole UTF-8 character before
    // the caret, such as both bytes of "é".
    if (from != to)
      eraseSelection();
    else if (e.caret > 0)
    {
      const size_t prev = PrevUtf8Boundary(e.text, e.caret);
      e.text.erase(prev, e.caret - prev);
      e.caret = e.anchor = prev;
    }
    break;
  case EVirtualKey::Delete:
    if (from != to)
      eraseSelection();
    else if (e.caret < e.text.size())
      e.text.erase(e.caret, NextUtf8Boundary(e.text, e.caret) - e.caret);
    break;
  case EVirtualKey::Left:
    // Without Shift, a selection collapses to its start. Otherwise the caret steps one character
    // left, and with Shift the selection grows.
    move(!key.shift && from != to ? from : PrevUtf8Boundary(e.text, e.caret));
    break;
  case EVirtualKey::Right:
    move(!key.shift && from != to ? to : NextUtf8Boundary(e.text, e.caret));
    break;
  case EVirtualKey::Home:
  // The field holds one line, so Up behaves as Home and Down as End.
  case EVirtualKey::Up:
    move(0);
    break;
  case EVirtualKey::End:
  case EVirtualKey::Down:
    move(e.text.size());
    break;
  // A typed character arrives as a code point with no virtual key. Ctrl+A selects everything, and
  // other Ctrl shortcuts are swallowed without typing.
  case EVirtualKey::None:
    if (key.control)
    {
      if (key.codepoint == 'a' || key.codepoint == 'A')
      {
        e.anchor = 0;
        e.caret = e.text.size();
        break;
      }
      return true;
    }
    // Control characters never enter the text.
    if (key.codepoint < 0x20 || key.codepoint == 0x7F || key.codepoint > 0x10FFFF) return true;
    {
      std::string inserted;
      AppendUtf8(inserted, key.codepoint);
      // If encoding produces no bytes, nothing is inserted.
      if (inserted.empty()) return true;
      // The limit counts characters, not bytes, and leaves out the part the new character
      // replaces. With a limit of 4 and "abcd" fully selected, kept is 0 and typing replaces the
      // text. With the caret at the end and nothing selected, kept is 4 and the key is refused.
      const int kept =
          CountUtf8Chars(e.text) - CountUtf8Chars(std::string_view(e.text).substr(from, to - from));
      if (e.maxChars > 0 && kept >= e.maxChars) return true;
      eraseSelection();
      e.text.insert(e.caret, inserted);
      // The caret moves past the inserted bytes, and nothing stays selected.
      e.caret = e.anchor = e.caret + inserted.size();
    }
    break;
  }
  // Every key is consumed, even one that changes nothing.
  DirtyDialogs();
  return true;
}

// --- Popup menus ---------------------------------------------------------------------------------------

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  // No menu opens while a popup or message box is open, while closing, for an empty menu, or for a
  // control that is not attached.
  DispatchScope scope(*this);
  if (IsModalOpen() || mClosing || menu.NItems() == 0 || !IsAttached(&control)) return;
  // The earlier choice is cleared, so a dismissed menu does not report an old pick.
  menu.ResetChoice();
  mPopup = std::make_unique<Popup>();
  mPopup->control = &control;
  mPopup->valIdx = valIdx;
  // Level 0 is the menu itself. Each deeper level is a submenu that is open.
  mPopup->levels.push_back(Popup::Level{&menu, IRECT(), 0.f, -1});
  LayoutPopupLevel(0, bounds, false);
  BeginModal();
}

void IGraphics::ClosePopup(IPopupMenu* chosen)
{
  // The caller must have a popup open. The popup is taken out before the callback, so the handler
  // may open another menu. chosen is the menu whose item was picked, or null when the menu was
  // dismissed.
  const std::unique_ptr<Popup> popup = std::move(mPopup);
  UpdateKeyboardFocus();
  DirtyDialogs();
  if (IsAttached(popup->control)) popup->control->OnPopupMenuSelection(chosen, popup->valIdx);
}

void IGraphics::DismissPopup()
{
  if (!mPopup) return;
  // Dismissing sends no callback to the control.
  mPopup.reset();
  UpdateKeyboardFocus();
  DirtyDialogs();
}

void IGraphics::LayoutPopupLevel(size_t level, const IRECT& anchor, bool beside)
{
  Popup::Level& l = mPopup->levels[level];
  const IText& text = DialogText();
  float textWidth = 0.f;
  for (int i = 0; i < l.menu->NItems(); ++i)
    textWidth = std::max(textWidth, MeasureText(text, l.menu->GetItemText(i)));
  const float editorW = static_cast<float>(mWidth), editorH = static_cast<float>(mHeight);
  // The width is the widest item text plus the tick and arrow columns and 8 units of margin. It is
  // at least 120, and for the top level at least as wide as its anchor. It never exceeds the
  // editor's width.
  float w =
      std::max({kMinMenuWidth, kCheckColumn + textWidth + kArrowColumn + 8.f, beside ? 0.f : anchor.W()});
  w = std::min(w, editorW);
  // Taller than the editor: the menu fills its height and scrolls.
  const float h = std::min(ContentHeight(*l.menu), editorH);
  float x = 0.f, y = 0.f;
  if (!beside)
  {
    x = anchor.L;
    y = anchor.B;
    // The top level opens below its anchor. If it does not fit there, it opens above. If it fits
    // neither way, its bottom meets the editor's bottom. For example, in a 400-tall editor with an
    // anchor from 330 to 350, a 100-tall menu is placed at y 230.
    if (y + h > editorH) y = anchor.T - h >= 0.f ? anchor.T - h : editorH - h;
  }
  else
  {
    // A submenu opens to the right of its parent item, or to the left if it would pass the
    // editor's right edge.
    x = anchor.R;
    if (x + w > editorW) x = anchor.L - w;
    // The submenu is raised by the padding so its first item lines up with the parent item.
    y = anchor.T - kMenuPad;
  }
  // The final clamp keeps the level inside the editor whatever side was chosen.
  x = std::clamp(x, 0.f, std::max(0.f, editorW - w));
  y = std::clamp(y, 0.f, std::max(0.f, editorH - h));
  l.rect = IRECT(x, y, x + w, y + h);
  // A new layout starts unscrolled, with nothing hovered.
  l.scroll = 0.f;
  l.hover = -1;
  DirtyDialogs();
}

int IGraphics::NPopupLevels() const
{
  return mPopup ? static_cast<int>(mPopup->levels.size()) : 0;
}

IRECT IGraphics::GetPopupItemRect(int level, int itemIdx) const
{
  // Returns an empty rectangle for any level or index out of range.
  if (!mPopup || level < 0 || level >= NPopupLevels()) return IRECT();
  const Popup::Level& l = mPopup->levels[static_cast<size_t>(level)];
  if (itemIdx < 0 || itemIdx >= l.menu->NItems()) return IRECT();
  // Rows are stacked from the top padding and shifted up by the scroll. A scrolled row can
  // therefore lie outside the level's rectangle.
  float y = l.rect.T + kMenuPad - l.scroll;
  for (int i = 0; i < itemIdx; ++i)
    y += ItemHeight(*l.menu->GetItem(i));
  return IRECT(l.rect.L, y, l.rect.R, y + ItemHeight(*l.menu->GetItem(itemIdx)));
}

int IGraphics::PopupItemAt(size_t level, float x, float y) const
{
  const Popup::Level& l = mPopup->levels[level];
  // Testing the level's rectangle first means rows scrolled out of view, and the padding, return
  // -1.
  if (!l.rect.Contains(x, y)) return -1;
  for (int i = 0; i < l.menu->NItems(); ++i)
    if (GetPopupItemRect(static_cast<int>(level), i).Contains(x, y)) return i;
  return -1;
}

void IGraphics::OpenSubmenu(size_t level, int itemIdx)
{
  IPopupMenu::Item* item = mPopup->levels[level].menu->GetItem(itemIdx);
  // Deeper levels are dropped first, so each level has at most one submenu open.
  mPopup->levels.resize(level + 1);
  mPopup->levels[level].hover = itemIdx;
  // The item is hovered even when it opens nothing: a plain item, a disabled one, or one with an
  // empty submenu.
  if (!item || !item->GetSubmenu() || !item->GetEnabled() || item->GetSubmenu()->NItems() == 0) return;
  mPopup->levels.push_back(Popup::Level{item->GetSubmenu(), IRECT(), 0.f, -1});
  LayoutPopupLevel(level + 1, GetPopupItemRect(static_cast<int>(level), itemIdx), true);
}

// --- Message boxes ---------------------------------------------------------------------------------

void IGraphics::ShowMessageBox(const char* str, const char* caption, EMsgBoxType type,
                               IMsgBoxCompletionHandlerFunc completionHandler)
{
  // A new box does not replace an open dialog. It joins the queue and waits its turn.
  DispatchScope scope(*this);
  if (mClosing) return;
  auto box = std::make_unique<MessageBox>();
  box->caption = caption ? caption : "";
  box->text = str ? str : "";
  box->type = type;
  box->handler = std::move(completionHandler);
  // The layout uses the editor's size at the moment the box is created.
  LayoutMessageBox(*box);
  mMessageBoxes.push_back(std::move(box));
  BeginModal();
}

IGraphics::MessageBox* IGraphics::ShownMessageBox() const
{
  // Boxes are shown one at a time, oldest first. None is shown while a popup is open, so the popup
  // gets the input first.
  return mPopup || mMessageBoxes.empty() ? nullptr : mMessageBoxes.front().get();
}

void IGraphics::AnswerMessageBox(EMsgBoxResult result)
{
  // Out of the list before the handler runs: it may show the next box or close the editor.
  const std::unique_ptr<MessageBox> box = std::move(mMessageBoxes.front());
  mMessageBoxes.erase(mMessageBoxes.begin());
  UpdateKeyboardFocus();
  DirtyDialogs();
  if (box->handler) box->handler(result);
}

void IGraphics::LayoutMessageBox(MessageBox& box)
{
  switch (box.type)
  {
  case kMB_OK:
    // The first button is the one Enter answers in ModalKey.
    box.buttons = {{"OK", kOK, {}}};
    break;
  case kMB_OKCANCEL:
    box.buttons = {{"OK", kOK, {}}, {"Cancel", kCANCEL, {}}};
    break;
  case kMB_YESNO:
    box.buttons = {{"Yes", kYES, {}}, {"No", kNO, {}}};
    break;
  case kMB_YESNOCANCEL:
    box.buttons = {{"Yes", kYES, {}}, {"No", kNO, {}}, {"Cancel", kCANCEL, {}}};
    break;
  }
  const float editorW = static_cast<float>(mWidth), editorH = static_cast<float>(mHeight);
  // The box is at most 360 units wide and leaves a margin on each side of the editor.
  const float w = std::min(360.f, editorW - 2.f * kBoxPad);
  box.lines = WrapText(*this, DialogText(), box.text, w - 2.f * kBoxPad);
  // The box grows with its text up to the editor's height less a margin; a longer text scrolls.
  const float chrome = kBoxTextTop + kBoxPad + kBoxButtonHeight + kBoxPad;
  const auto fitting =
      static_cast<size_t>(std::max(1.f, std::floor((editorH - kBoxPad - chrome) / kBoxLineHeight)));
  box.shownLines = std::min(box.lines.size(), fitting);
  box.firstLine = 0;
  const float h = chrome + kBoxLineHeight * static_cast<float>(box.shownLines);
  // The box is centred. In the example above it is 274 tall and starts at y 13.
  box.rect = IRECT(0.5f * (editorW - w), 0.5f * (editorH - h), 0.5f * (editorW + w), 0.5f * (editorH + h));
  float right = box.rect.R - kBoxPad;
  // Buttons are 72 wide with an 8-unit gap and laid out from the last one. The last button
  // therefore sits at the right edge, so Cancel is to the right of OK.
  for (auto it = box.buttons.rbegin(); it != box.buttons.rend(); ++it)
  {
    it->rect = IRECT(right - 72.f, box.rect.B - kBoxPad - kBoxButtonHeight, right, box.rect.B - kBoxPad);
    right -= 80.f;
  }
  DirtyDialogs();
}

void IGraphics::ScrollMessageBox(MessageBox& box, int lines)
{
  // last is the first line shown when the text is scrolled to its end. The arithmetic is signed so
  // a negative step does not wrap around. With 14 lines and 10 shown, the first line stays within
  // 0 to 4.
  const auto last = static_cast<std::ptrdiff_t>(box.lines.size() - box.shownLines);
  const auto first = static_cast<size_t>(
      std::clamp(static_cast<std::ptrdiff_t>(box.firstLine) + lines, std::ptrdiff_t{0}, last));
  // Redraws only if the view actually moved.
  if (first == box.firstLine) return;
  box.firstLine = first;
  DirtyDialogs();
}

IRECT IGraphics::GetMessageBoxButtonRect(EMsgBoxResult button) const
{
  // Only the box now shown is searched. A result its type does not offer gives an empty rectangle.
  if (const MessageBox* box = ShownMessageBox())
    for (const auto& b : box->buttons)
      if (b.result == button) return b.rect;
  return IRECT();
}

const char* IGraphics::GetMessageBoxText() const
{
  const MessageBox* box = ShownMessageBox();
  // The pointer refers to the box's own string, so it stays valid only while that box is shown.
  return box ? box->text.c_str() : nullptr;
}

const char* IGraphics::GetTextEntryText() const
{
  return mTextEntry ? mTextEntry->text.c_str() : nullptr;
}

IRECT IGraphics::GetTextEntryRect() const
{
  return mTextEntry ? mTextEntry->rect : IRECT();
}

const char* IGraphics::GetTooltipText() const
{
  return mTooltip ? mTooltip->text.c_str() : nullptr;
}

// --- Modal input -------------------------------------------------------------------------------------

void IGraphics::BeginModal()
{
  // Pointer capture ends, so the control under the press stops receiving drags. Any tooltip is
  // hidden as well.
  EndCapture();
  if (mTooltip) mTooltip.reset();
  UpdateKeyboardFocus();
  DirtyDialogs();
}

void IGraphics::UpdateKeyboardFocus()
{
  // Keyboard focus is wanted while an entry or modal dialog is open, unless the editor is closing.
  const bool wanted = !mClosing && (mTextEntry || IsModalOpen());
  // The wanted state is recorded even without a platform window. The platform is asked only when
  // that state changes.
  if (wanted == mHasKeyboardFocus) return;
  mHasKeyboardFocus = wanted;
  if (!mPlatform) return;
  if (wanted)
    mPlatform->RequestKeyboardFocus();
  else
    mPlatform->ReleaseKeyboardFocus();
}

// Returns true when a dialog used the press. The message box is checked first because it covers
// everything, then the popup, then the text entry.
bool IGraphics::DialogMouseDown(float x, float y)
{
  if (const MessageBox* box = ShownMessageBox())
  {
    for (const auto& b : box->buttons)
      if (b.rect.Contains(x, y))
      {
        AnswerMessageBox(b.result);
        return true;
      }
    // A press outside the buttons still counts as used, so nothing under the box reacts.
    return true;
  }
  if (mPopup)
  {
    // Levels are searched from the deepest, because submenus are drawn over their parents.
    for (size_t l = mPopup->levels.size(); l-- > 0;)
    {
      if (!mPopup->levels[l].rect.Contains(x, y)) continue;
      const int i = PopupItemAt(l, x, y);
      IPopupMenu* menu = mPopup->levels[l].menu;
      IPopupMenu::Item* item = menu->GetItem(i);
      if (item && item->GetSubmenu())
      {
        OpenSubmenu(l, i);
      }
      else if (item && item->GetIsChoosable())
      {
        menu->SetChosenItemIdx(i);
        ClosePopup(menu);
      }
      // Presses on titles, separators, disabled items or the padding keep the menu open and still
      // count as used.
      DirtyDialogs();
      return true;
    }
    // A press outside every level dismisses the menu and does nothing else.
    ClosePopup(nullptr);
    return true;
  }
  if (mTextEntry)
  {
    TextEntry& e = *mTextEntry;
    if (!e.rect.Contains(x, y))
    {
      // A click elsewhere confirms the entry, as in a desktop text field; the click itself is
      // spent on that, so it does not also move a control.
      CommitTextEntry();
      return true;
    }
    // The caret goes to the character boundary nearest the pointer.
    const IText style = e.style.WithFGColor(e.style.mTextEntryFGColor);
    IRECT textRect = e.rect.GetHPadded(-3.f);
    const float fullWidth = MeasureText(style, e.text.c_str());
    const IText placed = fullWidth > textRect.W() ? style.WithAlign(EAlign::Far) : style;
    MeasureText(placed, e.text.c_str(), textRect);
    size_t best = 0;
    // Start of the text is the first candidate.
    float bestDistance = std::fabs(x - textRect.L);
    // Tries each character boundary up to the end of the text. Setting pos to 0 after the end
    // stops the loop.
    for (size_t pos = NextUtf8Boundary(e.text, 0); pos <= e.text.size() && pos > 0;
         pos = pos == e.text.size() ? 0 : NextUtf8Boundary(e.text, pos))
    {
      const float distance = std::fabs(x - (textRect.L + MeasureText(style, e.text.substr(0, pos).c_str())));
      if (distance < bestDistance)
      {
        bestDistance = distance;
        best = pos;
      }
    }
    e.caret = e.anchor = best;
    DirtyDialogs();
    return true;
  }
  return false;
}

bool IGraphics::DialogMouseMove(float x, float y)
{
  if (MessageBox* box = ShownMessageBox())
  {
    int hover = -1;
    for (size_t i = 0; i < box->buttons.size(); ++i)
      if (box->buttons[i].rect.Contains(x, y)) hover = static_cast<int>(i);
    // Redraws only when the hovered button changes.
    if (hover != box->hover)
    {
      box->hover = hover;
      DirtyDialogs();
    }
    // Moves are used while a box is shown, so controls under it get no hover.
    return true;
  }
  if (!mPopup) return false;
  for (size_t l = mPopup->levels.size(); l-- > 0;)
  {
    if (!mPopup->levels[l].rect.Contains(x, y)) continue;
    const int i = PopupItemAt(l, x, y);
    const IPopupMenu::Item* item = mPopup->levels[l].menu->GetItem(i);
    // Items that cannot be picked or opened show no hover.
    const bool usable = item && (item->GetIsChoosable() || (item->GetSubmenu() && item->GetEnabled()));
    const int hover = usable ? i : -1;
    // Resting on a submenu item opens it; on another item of this level closes deeper levels.
    if (item && item->GetSubmenu() && usable)
    {
      // A submenu is reopened only when none is open or another item was hovered. Reopening would
      // lay out the submenu again and reset its scroll and hover.
      if (mPopup->levels.size() <= l + 1 || mPopup->levels[l].hover != i) OpenSubmenu(l, i);
    }
    else if (hover >= 0 && mPopup->levels.size() > l + 1)
    {
      // Resting on an item without a submenu closes deeper levels. An item that cannot be used
      // leaves them open.
      mPopup->levels.resize(l + 1);
    }
    if (mPopup->levels[l].hover != hover)
    {
      mPopup->levels[l].hover = hover;
      DirtyDialogs();
    }
    break;
  }
  // The move is used whenever a popup is open, even outside every level.
  return true;
}

bool IGraphics::DialogMouseWheel(float x, float y, float d)
{
  if (MessageBox* box = ShownMessageBox())
  {
    // A line for each notch, and one for a finer step; a notch up (d > 0) shows the line above.
    const int lines = std::max(1, static_cast<int>(std::lround(std::fabs(d))));
    if (d != 0.f) ScrollMessageBox(*box, d > 0.f ? -lines : lines);
    return true;
  }
  if (!mPopup) return false;
  for (size_t l = mPopup->levels.size(); l-- > 0;)
  {
    Popup::Level& level = mPopup->levels[l];
    if (!level.rect.Contains(x, y)) continue;
    // The scroll can reach the height of content hidden below the level. With 300 of content in a
    // level 200 tall, it runs from 0 to 100.
    const float maxScroll = std::max(0.f, ContentHeight(*level.menu) - level.rect.H());
    // A positive delta scrolls toward the first item, one row per notch.
    level.scroll = std::clamp(level.scroll - d * kItemHeight, 0.f, maxScroll);
    // Deeper levels are closed, because the items they opened from have moved.
    mPopup->levels.resize(l + 1);
    DirtyDialogs();
    break;
  }
  return true;
}

bool IGraphics::ModalKey(const IKeyPress& key)
{
  // The caller must have a box shown or a popup open. Enter gives the first button's answer, OK or
  // Yes. Escape gives OK for an OK box, No for Yes/No, and Cancel otherwise. Up and Down scroll
  // the text.
  if (MessageBox* box = ShownMessageBox())
  {
    if (key.vk == EVirtualKey::Enter)
      AnswerMessageBox(box->buttons.front().result);
    else if (key.vk == EVirtualKey::Escape)
      AnswerMessageBox(box->type == kMB_OK ? kOK : box->type == kMB_YESNO ? kNO : kCANCEL);
    else if (key.vk == EVirtualKey::Up || key.vk == EVirtualKey::Down)
      ScrollMessageBox(*box, key.vk == EVirtualKey::Down ? 1 : -1);
    return true;
  }
  Popup& popup = *mPopup;
  // Keys act on the deepest level open.
  Popup::Level& level = popup.levels.back();
  const auto usable = [&](int i)
  {
    const IPopupMenu::Item* item = level.menu->GetItem(i);
    return item && (item->GetIsChoosable() || (item->GetSubmenu() && item->GetEnabled()));
  };
  const int n = level.menu->NItems();
  switch (key.vk)
  {
  case EVirtualKey::Escape:
    ClosePopup(nullptr);
    return true;
  case EVirtualKey::Up:
  case EVirtualKey::Down:
  {
    const int step = key.vk == EVirtualKey::Down ? 1 : -1;
    int i = level.hover;
    // Steps in the key's direction, wrapping around and skipping unusable items, for at most n
    // tries. With no hover, Down starts at 0 and Up at n - 1. With 4 items and item 3 hovered,
    // Down gives 0. If no item is usable, the hover stays as it was.
    for (int tries = 0; tries < n; ++tries)
    {
      i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
      if (usable(i)) break;
    }
    if (usable(i)) level.hover = i;
    break;
  }
  case EVirtualKey::Left:
    // Left closes the deepest submenu but never the top level.
    if (popup.levels.size() > 1) popup.levels.pop_back();
    break;
  case EVirtualKey::Right:
  case EVirtualKey::Enter:
  {
    IPopupMenu::Item* item = level.menu->GetItem(level.hover);
    if (item && item->GetSubmenu())
    {
      // Right or Enter opens a hovered submenu. Right on a plain item does nothing.
      OpenSubmenu(popup.levels.size() - 1, level.hover);
    }
    else if (item && item->GetIsChoosable() && key.vk == EVirtualKey::Enter)
    {
      level.menu->SetChosenItemIdx(level.hover);
      ClosePopup(level.menu);
      // Returns right away, because ClosePopup has destroyed the level being referred to.
      return true;
    }
    break;
  }
  default:
    break;
  }
  DirtyDialogs();
  return true;
}

// --- Tooltips ----------------------------------------------------------------------------------------

void IGraphics::UpdateTooltip()
{
  // Only one tooltip exists at a time. One is shown only while the pointer is over a control at a
  // known position, with no capture and no modal dialog.
  if (!mTooltipsEnabled || mTooltip || !mMouseOver || mCapture || IsModalOpen() || !mHaveLastPos) return;
  // The pointer must have rested on the control for the delay.
  if (mMouseOver->mTooltip.empty() || Now() - mHoverSince < kTooltipDelaySeconds) return;
  const IText text = DialogText().WithSize(12.f);
  const float editorW = static_cast<float>(mWidth), editorH = static_cast<float>(mHeight);
  // At most as wide as the editor; a longer text is shortened when drawn.
  const float w = std::min(MeasureText(text, mMouseOver->mTooltip.c_str()) + 12.f, editorW), h = 20.f;
  const float s = GetTotalScale();
  // The last pointer position is stored in window pixels and is turned into editor units here.
  const float px = mLastPx / s, py = mLastPy / s;
  const float x = std::clamp(px, 0.f, std::max(0.f, editorW - w));
  float y = py + 20.f;
  // The tooltip sits 20 below the pointer. If that passes the editor's bottom, it moves to 8 above
  // the pointer.
  if (y + h > editorH) y = std::max(0.f, py - 8.f - h);
  mTooltip = std::make_unique<Tooltip>(Tooltip{mMouseOver->mTooltip, IRECT(x, y, x + w, y + h)});
  DirtyDialogs();
}

// --- Drawing ----------------------------------------------------------------------------------------

void IGraphics::DrawDialogs()
{
  // Dialogs are drawn in this order: text entry, tooltip, popup, then message box. Later ones lie
  // on top, so a shown box covers all the rest.
  const IText& text = DialogText();
  if (mTextEntry)
  {
    const TextEntry& e = *mTextEntry;
    const IColor fg = e.style.mTextEntryFGColor;
    const IText style = e.style.WithFGColor(fg);
    FillRect(e.style.mTextEntryBGColor, e.rect);
    DrawRect(fg.WithAlpha(fg.A / 3), e.rect.GetPadded(-0.5f));
    IRECT textRect = e.rect.GetHPadded(-3.f);
    // A text wider than the field shows its end, where typing happens.
    const IText placed =
        MeasureText(style, e.text.c_str()) > textRect.W() ? style.WithAlign(EAlign::Far) : style;
    IRECT measured = textRect;
    MeasureText(placed, e.text.c_str(), measured);
    // Offsets are measured on the prefix from the left edge of the placed text. For this reason
    // the selection and caret follow the text when it is aligned to the end.
    const auto xAt = [&](size_t pos)
    { return measured.L + MeasureText(style, e.text.substr(0, pos).c_str()); };
    // The clip hides the start of an overflowing text outside the field.
    PathClipRegion(e.rect);
    if (e.caret != e.anchor)
      FillRect(fg.WithAlpha(70), IRECT(xAt(std::min(e.caret, e.anchor)), e.rect.T + 2.f,
                                       xAt(std::max(e.caret, e.anchor)), e.rect.B - 2.f));
    DrawText(placed, e.text.c_str(), textRect);
    const float caretX = xAt(e.caret);
    DrawLine(fg, caretX, e.rect.T + 3.f, caretX, e.rect.B - 3.f);
    PathClipRegion();
  }

  if (mTooltip)
  {
    FillRoundRect(IColor(240, 20, 20, 20), mTooltip->rect, 3.f);
    DrawRoundRect(IColor(90, 255, 255, 255), mTooltip->rect.GetPadded(-0.5f), 3.f);
    const IText tipText = text.WithSize(12.f);
    const IRECT tipRect = mTooltip->rect.GetHPadded(-6.f);
    DrawText(tipText, FitText(tipText, mTooltip->text, tipRect.W()).c_str(), tipRect);
  }

  if (mPopup)
  {
    // Levels are drawn in order, so each submenu lies over its parent.
    for (size_t l = 0; l < mPopup->levels.size(); ++l)
    {
      const Popup::Level& level = mPopup->levels[l];
      FillRoundRect(kShadowColor, level.rect.GetTranslated(kShadow, kShadow), 4.f);
      FillRoundRect(kPanelColor, level.rect, 4.f);
      DrawRoundRect(kPanelFrame, level.rect.GetPadded(-0.5f), 4.f);
      // The clip is one unit inside the frame, so rows partly scrolled out are cut before the
      // frame line.
      PathClipRegion(level.rect.GetPadded(-1.f));
      for (int i = 0; i < level.menu->NItems(); ++i)
      {
        const IPopupMenu::Item& item = *level.menu->GetItem(i);
        const IRECT r = GetPopupItemRect(static_cast<int>(l), i);
        // Rows that are fully scrolled out are skipped.
        if (!r.Intersects(level.rect)) continue;
        if (item.GetIsSeparator())
        {
          FillRect(kPanelFrame, IRECT(r.L + 6.f, r.MH() - 0.5f, r.R - 6.f, r.MH() + 0.5f));
          continue;
        }
        // Titles and disabled items are drawn dimmed.
        const bool enabled = item.GetEnabled() && !item.GetIsTitle();
        if (i == level.hover) FillRect(kHoverColor, r.GetPadded(-2.f, 0.f, -2.f, 0.f));
        const IColor color = enabled ? kTextColor : kDimTextColor;
        if (item.GetChecked())
        {
          // A tick drawn as two strokes: no font is needed for it.
          const float cx = r.L + 0.5f * kCheckColumn + 1.f, cy = r.MH();
          DrawLine(color, cx - 4.f, cy, cx - 1.f, cy + 3.f, nullptr, 1.5f);
          DrawLine(color, cx - 1.f, cy + 3.f, cx + 4.f, cy - 3.f, nullptr, 1.5f);
        }
        const IText itemText = text.WithFGColor(color);
        const IRECT textRect(r.L + kCheckColumn, r.T, r.R - kArrowColumn, r.B);
        DrawText(itemText, FitText(itemText, item.GetText(), textRect.W()).c_str(), textRect);
        if (item.GetSubmenu())
        {
          const float ax = r.R - 0.5f * kArrowColumn, ay = r.MH();
          FillTriangle(color, ax - 2.f, ay - 4.f, ax - 2.f, ay + 4.f, ax + 2.f, ay);
        }
      }
      PathClipRegion();
    }
  }

  if (const MessageBox* shown = ShownMessageBox())
  {
    const MessageBox& box = *shown;
    // The backdrop darkens the whole editor, matching the full area that DialogsArea reports for a
    // box.
    FillRect(IColor(140, 0, 0, 0), IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)));
    FillRoundRect(kShadowColor, box.rect.GetTranslated(kShadow, kShadow), 6.f);
    FillRoundRect(kPanelColor, box.rect, 6.f);
    DrawRoundRect(kPanelFrame, box.rect.GetPadded(-0.5f), 6.f);
    PathClipRegion(box.rect);
    const IText captionText = text.WithSize(14.f).WithFGColor(COLOR_WHITE);
    const IRECT captionRect(box.rect.L + kBoxPad, box.rect.T + 12.f, box.rect.R - kBoxPad, box.rect.T + 34.f);
    DrawText(captionText, FitText(captionText, box.caption, captionRect.W()).c_str(), captionRect);
    // The lines were made to fit the box: drawn whole.
    const IRECT textRect(box.rect.L + kBoxPad, box.rect.T + kBoxTextTop, box.rect.R - kBoxPad,
                         box.rect.T + kBoxTextTop + kBoxLineHeight * static_cast<float>(box.shownLines));
    // Only the window of lines starting at firstLine is drawn.
    for (size_t i = 0; i < box.shownLines; ++i)
    {
      const float y = textRect.T + kBoxLineHeight * static_cast<float>(i);
      DrawText(text, box.lines[box.firstLine + i].c_str(),
               IRECT(textRect.L, y, textRect.R, y + kBoxLineHeight));
    }
    if (box.shownLines < box.lines.size())
    {
      // A scroll bar in the right margin shows that the text goes on, and where the lines shown are.
      const float n = static_cast<float>(box.lines.size());
      const IRECT track(textRect.R + 6.f, textRect.T, textRect.R + 9.f, textRect.B);
      const float top = track.T + track.H() * static_cast<float>(box.firstLine) / n;
      FillRoundRect(kPanelFrame, track, 1.5f);
      FillRoundRect(kTextColor,
                    IRECT(track.L, top, track.R, top + track.H() * static_cast<float>(box.shownLines) / n),
                    1.5f);
    }
    for (size_t i = 0; i < box.buttons.size(); ++i)
    {
      const auto& b = box.buttons[i];
      // The hovered button is drawn lighter.
      FillRoundRect(static_cast<int>(i) == box.hover ? kHoverColor.WithContrast(0.1f) : kHoverColor, b.rect,
                    4.f);
      DrawRoundRect(kPanelFrame, b.rect.GetPadded(-0.5f), 4.f);
      DrawText(text.WithAlign(EAlign::Center), b.label, b.rect);
    }
    PathClipRegion();
  }
  // Records the area the dialogs covered in this frame.
  mDialogsDrawn = DialogsArea();
}

} // namespace igraphics
} // namespace iplug
