// The dialogs drawn inside the editor: popup menus, message boxes, text entries and tooltips,
// answered by script through the same pointer and key events a user makes.

#include <algorithm>

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "framework/iplug/TextUtils.h"

namespace km_test
{
namespace
{

struct DialogsTest : ::testing::Test
{
  TestDelegate dlg;
  std::vector<std::string> log;
  ProbeControl* probe = nullptr;
  IPopupMenu menu;

  void SetUp() override
  {
    dlg.layout = [this](IGraphics& g)
    {
      g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      g.AttachPanelBackground(IColor(255, 10, 10, 10));
      probe =
          static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(10, 10, 60, 30), "p", log, 0)));
    };
    menu.AddItem("Green", -1, IPopupMenu::Item::kChecked);
    menu.AddItem("Disabled", -1, IPopupMenu::Item::kDisabled);
    menu.AddSeparator();
    auto* sub = new IPopupMenu();
    sub->AddItem("One");
    sub->AddItem("Two");
    menu.AddItem("More", sub);
    menu.AddItem("Last");
  }

  void Open(HeadlessEditor& ed) { ed.UI().CreatePopupMenu(*probe, menu, probe->mRECT, 3); }
};

TEST_F(DialogsTest, PopupReturnsAtOnceAndAnswersTheControlWhenTheUserChooses)
{
  HeadlessEditor ed(dlg);
  Open(ed);
  EXPECT_EQ(ed.UI().NPopupLevels(), 1);
  EXPECT_TRUE(probe->selections.empty());
  EXPECT_TRUE(ed.Platform().mHasKeyboardFocus);
  ed.Frame();
  ed.AnswerPopup({4});
  EXPECT_EQ(probe->selections, (std::vector<int>{4}));
  EXPECT_EQ(probe->selectedMenu, &menu);
  EXPECT_EQ(probe->selectedValIdx, 3);
  EXPECT_FALSE(ed.UI().IsModalOpen());
  EXPECT_FALSE(ed.Platform().mHasKeyboardFocus);

  // Through a submenu: the answer is the submenu that holds the chosen item.
  Open(ed);
  ed.AnswerPopup({3, 1});
  ASSERT_EQ(probe->selectedMenu, menu.GetItem(3)->GetSubmenu());
  EXPECT_EQ(probe->selectedMenu->GetChosenItemIdx(), 1);
  EXPECT_EQ(menu.GetChosenItemIdx(), -1);

  // Separators and disabled items cannot be chosen: the menu stays open until dismissed. Events after
  // the answer answer nothing again.
  Open(ed);
  ed.AnswerPopup({1});
  ed.AnswerPopup({2});
  EXPECT_EQ(ed.UI().NPopupLevels(), 1);
  ed.AnswerPopup({});
  ed.Key(EVirtualKey::Escape);
  ed.Click(20, 20);
  EXPECT_EQ(probe->selections, (std::vector<int>{4, 1, -1}));
  // A second menu while one is open does not open, and its control is not called.
  Open(ed);
  Open(ed);
  ed.AnswerPopup({0});
  EXPECT_EQ(probe->selections, (std::vector<int>{4, 1, -1, 0}));
}

TEST_F(DialogsTest, PopupIsDrawnBelowItsAnchorAndKeysWork)
{
  HeadlessEditor ed(dlg);
  Open(ed);
  ed.Frame();
  // Too tall to fit below its anchor in this small editor: it stays inside the editor.
  const IRECT first = ed.UI().GetPopupItemRect(0, 0);
  EXPECT_GE(first.T, 0.f);
  EXPECT_LE(ed.UI().GetPopupItemRect(0, 4).B, 100.f);
  EXPECT_GT(ed.Pixel(first.MW(), first.MH()).R, 30); // the menu's panel, not the background
  ed.Key(EVirtualKey::Down);                         // Green
  ed.Key(EVirtualKey::Down);                         // skips the disabled item and the separator: More
  ed.Key(EVirtualKey::Right);
  EXPECT_EQ(ed.UI().NPopupLevels(), 2);
  ed.Key(EVirtualKey::Down);
  ed.Key(EVirtualKey::Enter); // One
  ASSERT_NE(probe->selectedMenu, nullptr);
  EXPECT_EQ(probe->selectedMenu->GetChosenItemIdx(), 0);
}

TEST_F(DialogsTest, RemovingControlsOrClosingWhileAPopupIsOpenCallsNobody)
{
  // The popup goes with its control and calls nothing back (a call would reach a deleted control,
  // which the sanitizer builds catch); the pointer and keys reach nothing stale.
  HeadlessEditor ed(dlg);
  Open(ed);
  ed.UI().RemoveAllControls();
  EXPECT_FALSE(ed.UI().IsModalOpen());
  EXPECT_FALSE(ed.Platform().mHasKeyboardFocus);
  ed.Click(20, 20);
  ed.Key(EVirtualKey::Escape);
  ed.Close();

  HeadlessEditor again(dlg);
  Open(again);
  again.Close();
}

TEST_F(DialogsTest, PressOnAControlThatOpensAMenuEndsItsEdit)
{
  HeadlessEditor ed(dlg);
  probe->onDown = [&] { Open(ed); };
  ed.Click(20, 20);
  EXPECT_TRUE(dlg.EditsBalanced());
  EXPECT_EQ(log, (std::vector<std::string>{"p down"})); // the release went to the menu
  ed.AnswerPopup({0});
  EXPECT_EQ(probe->selections, (std::vector<int>{0}));
}

TEST_F(DialogsTest, MessageBoxesAnswerTheirHandlersOnceInTheOrderAsked)
{
  HeadlessEditor ed(dlg);
  std::vector<std::string> answers;
  const auto ask = [&](const char* text, EMsgBoxType type)
  {
    ed.UI().ShowMessageBox(text, "Save preset", type,
                           [&answers, text](EMsgBoxResult r)
                           { answers.push_back(text + std::string(" ") + std::to_string(r)); });
  };
  ask("A preset named \"x\" already exists. Replace it?", kMB_YESNO);
  // Asked while the first is open, the others wait their turn.
  ask("Again?", kMB_YESNO);
  ask("Dismissed", kMB_YESNO);
  ask("Cancelled", kMB_OKCANCEL);
  ed.UI().ShowMessageBox("could not write x", "Presets", kMB_OK);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(ed.Platform().mHasKeyboardFocus);
  EXPECT_STREQ(ed.UI().GetMessageBoxText(), "A preset named \"x\" already exists. Replace it?");
  // A click beside the buttons answers nothing.
  ed.Click(5, 5);
  ed.AnswerMessageBox(kYES);
  ed.Key(EVirtualKey::Enter); // the first button of the next box: Yes
  ed.Key(EVirtualKey::Escape);
  ed.Key(EVirtualKey::Escape);
  EXPECT_STREQ(ed.UI().GetMessageBoxText(), "could not write x");
  ed.AnswerMessageBox(kOK);
  EXPECT_EQ(answers, (std::vector<std::string>{"A preset named \"x\" already exists. Replace it? 6",
                                               "Again? 6", "Dismissed 7", "Cancelled 2"}));
  EXPECT_FALSE(ed.UI().IsModalOpen());
  EXPECT_FALSE(ed.Platform().mHasKeyboardFocus);
  ed.Key(EVirtualKey::Enter);
  EXPECT_EQ(answers.size(), 4u);
}

TEST_F(DialogsTest, AMessageBoxAskedForWhileAPopupIsOpenWaitsForIt)
{
  HeadlessEditor ed(dlg);
  int answered = 0;
  Open(ed);
  ed.UI().ShowMessageBox("Replace it?", "Save preset", kMB_YESNO, [&](EMsgBoxResult) { ++answered; });
  EXPECT_EQ(ed.UI().GetMessageBoxText(), nullptr);
  ed.AnswerPopup({0});
  EXPECT_EQ(probe->selections, (std::vector<int>{0}));
  EXPECT_STREQ(ed.UI().GetMessageBoxText(), "Replace it?");
  // The editor closing first leaves it unanswered.
  ed.Close();
  EXPECT_EQ(answered, 0);
}

// --- Long messages --------------------------------------------------------------------------------

// Failure messages naming a file, in an editor of the product's size.
struct MessageTextTest : DialogsTest
{
  const IRECT editor{0.f, 0.f, 542.f, 428.f};
  // The boxes' text: 13 units in the first font.
  const IText body{13.f, COLOR_WHITE};
  const std::string prefix = "Could not save the preset: could not write ";

  void SetUp() override
  {
    DialogsTest::SetUp();
    dlg.width = static_cast<int>(editor.W());
    dlg.height = static_cast<int>(editor.H());
  }

  // The pattern repeated up to `chars` characters.
  static std::string Cycle(const std::string& pattern, int chars)
  {
    std::string out;
    for (size_t pos = 0; iplug::CountUtf8Chars(out) < chars;)
    {
      const size_t next = iplug::NextUtf8Boundary(pattern, pos);
      out.append(pattern, pos, next - pos);
      pos = next % pattern.size();
    }
    return out;
  }

  // The text lines a frame draws in the box on show: not the caption (drawn larger), nor the
  // buttons' labels.
  static std::vector<IDrawCall> DrawnLines(HeadlessEditor& ed)
  {
    std::vector<IDrawCall> calls, lines;
    ed.UI().SetDrawRecorder(&calls);
    ed.UI().InvalidateAll();
    ed.Frame();
    ed.UI().SetDrawRecorder(nullptr);
    const float buttonsTop = ed.UI().GetMessageBoxButtonRect(kOK).T;
    for (const IDrawCall& c : calls)
      if (c.op == "DrawText" && c.args.at(0) == 13.f && c.rect.B <= buttonsTop) lines.push_back(c);
    return lines;
  }

  // The lines are the message's characters in order, cut at character boundaries; only the spaces
  // and line feeds between lines are left out. starts: where each line begins in the message.
  static void ExpectWholeMessage(const std::string& message, const std::vector<std::string>& lines,
                                 std::vector<size_t>& starts)
  {
    const auto skipBreak = [&](size_t pos)
    { return std::min(message.find_first_not_of(" \n", pos), message.size()); };
    size_t pos = 0;
    for (const std::string& line : lines)
    {
      SCOPED_TRACE(line);
      pos = skipBreak(pos);
      // Never begins inside a character.
      EXPECT_TRUE(line.empty() || (static_cast<unsigned char>(line[0]) & 0xC0) != 0x80);
      ASSERT_EQ(message.substr(pos, line.size()), line);
      starts.push_back(pos);
      pos += line.size();
    }
    EXPECT_EQ(skipBreak(pos), message.size()) << "not drawn: " << message.substr(pos);
  }
};

TEST_F(MessageTextTest, LongPathsAreDrawnWholeOnLinesThatFitTheBox)
{
  struct Case
  {
    const char* name;
    std::string pattern;
    bool separators;
  };
  const Case cases[] = {
      {"linux", "/home/alice/.local/share/Kestrovan-mixer/Presets/Morning.qvpreset", true},
      {"windows", "C:\\Users\\\xC3\x85lice\\AppData\\Local\\Kestrovan-mixer\\Presets\\Morning.qvpreset",
       true},
      {"spaced folders", "/home/alice/My  Presets/Morning show/", true},
      {"one long name", "Morning-interview-take-", false},
      // é, €, Ω and a character beyond the basic plane: cut between characters, never inside one.
      {"multi-byte name", "Interview-\xC3\xA9\xE2\x82\xAC\xCE\xA9\xF0\x9D\x84\x9E-", false},
  };
  for (const Case& c : cases)
    for (int chars : {60, 61, 100, 150, 199, 200})
    {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(chars));
      const std::string message = prefix + Cycle(c.pattern, chars);
      HeadlessEditor ed(dlg);
      ed.UI().ShowMessageBox(message.c_str(), "Save preset", kMB_OK);
      const std::vector<IDrawCall> calls = DrawnLines(ed);
      std::vector<std::string> lines;
      for (const IDrawCall& call : calls)
        lines.push_back(call.text);
      std::vector<size_t> starts;
      ExpectWholeMessage(message, lines, starts);
      ASSERT_EQ(starts.size(), lines.size());
      EXPECT_TRUE(editor.Contains(ed.UI().GetMessageBoxButtonRect(kOK)));
      for (size_t i = 0; i < lines.size(); ++i)
      {
        SCOPED_TRACE(lines[i]);
        EXPECT_TRUE(editor.Contains(calls[i].rect));
        EXPECT_LE(ed.UI().MeasureText(body, lines[i].c_str()), calls[i].rect.W());
        // A line that ends inside the path ends after a separator when the path has them, else
        // holds as many characters as fit.
        const size_t end = starts[i] + lines[i].size();
        if (i + 1 == lines.size() || message[end] == ' ' || end <= prefix.size()) continue;
        if (c.separators)
        {
          EXPECT_TRUE(lines[i].ends_with('/') || lines[i].ends_with('\\'));
        }
        else
        {
          const std::string longer =
              message.substr(starts[i], iplug::NextUtf8Boundary(message, end) - starts[i]);
          EXPECT_GT(ed.UI().MeasureText(body, longer.c_str()), calls[i].rect.W());
        }
      }
    }
}

TEST_F(MessageTextTest, ATextTallerThanTheEditorScrollsThroughEveryLine)
{
  // Numbered folders, so that no two lines are alike.
  std::string path = "/home/alice";
  for (int i = 1; path.size() < 1500; ++i)
    path += "/take-" + std::to_string(i);
  const std::string message = prefix + path + "\n\nTry again.";
  HeadlessEditor ed(dlg);
  bool answered = false;
  ed.UI().ShowMessageBox(message.c_str(), "Save preset", kMB_OK, [&](EMsgBoxResult) { answered = true; });
  const std::vector<IDrawCall> first = DrawnLines(ed);
  const size_t shown = first.size();
  ASSERT_GT(shown, 2u);
  EXPECT_TRUE(editor.Contains(ed.UI().GetMessageBoxButtonRect(kOK)));
  for (const IDrawCall& call : first)
    EXPECT_TRUE(editor.Contains(call.rect));

  // Down shows one line more at a time until the last; the lines seen on the way are the whole text.
  std::vector<std::string> seen;
  for (const IDrawCall& call : first)
    seen.push_back(call.text);
  for (int step = 0; step < 1000; ++step)
  {
    ed.Key(EVirtualKey::Down);
    const std::vector<IDrawCall> now = DrawnLines(ed);
    ASSERT_EQ(now.size(), shown);
    if (now.back().text == seen.back()) break;
    EXPECT_EQ(now[shown - 2].text, seen.back());
    seen.push_back(now.back().text);
  }
  EXPECT_GT(seen.size(), shown);
  EXPECT_EQ(seen.back(), "Try again.");
  std::vector<size_t> starts;
  ExpectWholeMessage(message, seen, starts);

  // The wheel scrolls back, a notch a line, and stops at the top.
  ed.Wheel(270, 200, 1.f);
  EXPECT_EQ(DrawnLines(ed).back().text, seen[seen.size() - 2]);
  ed.Wheel(270, 200, 1000.f);
  EXPECT_EQ(DrawnLines(ed).front().text, first.front().text);
  ed.Key(EVirtualKey::Enter);
  EXPECT_TRUE(answered);
}

TEST_F(MessageTextTest, SingleLineLabelsAreStillShortened)
{
  // The box's caption is one line: a long one ends in an ellipsis.
  HeadlessEditor ed(dlg);
  const std::string caption = Cycle("Save preset ", 120);
  ed.UI().ShowMessageBox("Replace it?", caption.c_str(), kMB_YESNO);
  std::vector<IDrawCall> calls;
  ed.UI().SetDrawRecorder(&calls);
  ed.Frame();
  ed.UI().SetDrawRecorder(nullptr);
  const auto drawn =
      std::find_if(calls.begin(), calls.end(),
                   [](const IDrawCall& c) { return c.op == "DrawText" && c.args.at(0) == 14.f; });
  ASSERT_NE(drawn, calls.end());
  EXPECT_TRUE(drawn->text.ends_with(iplug::kEllipsis));
  EXPECT_EQ(drawn->text, ed.UI().FitText(IText(14.f, COLOR_WHITE), caption, drawn->rect.W()));
}

TEST_F(DialogsTest, TextEntryTypesConfirmsAndCancels)
{
  HeadlessEditor ed(dlg);
  IGraphics& ui = ed.UI();
  probe->mTextEntryLength = 16;
  ui.CreateTextEntry(*probe, IText(12.f, COLOR_WHITE), IRECT(10, 40, 110, 60), "-20.0", -1);
  EXPECT_EQ(ui.GetControlInTextEntry(), probe);
  EXPECT_TRUE(ed.Platform().mHasKeyboardFocus);
  ui.CreateTextEntry(*probe, IText(), IRECT(), "second", -1); // ignored while one is open
  EXPECT_STREQ(ui.GetTextEntryText(), "-20.0");
  ed.Type("-12,5 dB"); // replaces the preselected text
  ed.Key(EVirtualKey::Left);
  ed.Key(EVirtualKey::Backspace);
  ed.Key(EVirtualKey::Enter);
  EXPECT_EQ(probe->completions, (std::vector<std::string>{"-12,5 B"}));
  EXPECT_EQ(ui.GetControlInTextEntry(), nullptr);
  EXPECT_FALSE(ed.Platform().mHasKeyboardFocus);

  ui.CreateTextEntry(*probe, IText(), IRECT(10, 40, 110, 60), "abc", -1);
  ed.Key(EVirtualKey::Escape);
  EXPECT_EQ(probe->completions.size(), 1u);

  // A click elsewhere confirms and does nothing else.
  ui.CreateTextEntry(*probe, IText(), IRECT(10, 40, 110, 60), "off", -1);
  ed.Click(150, 80);
  EXPECT_EQ(probe->completions.back(), "off");
}

TEST_F(DialogsTest, TextEntryKeepsToItsLengthAndSkipsControlCharacters)
{
  HeadlessEditor ed(dlg);
  IGraphics& ui = ed.UI();
  ui.CreateTextEntry(*probe, IText(), IRECT(10, 40, 110, 60), "", -1); // the default length of 7
  ed.Type("\xE2\x88\x92"
          "123456789");
  IKeyPress tab;
  tab.codepoint = 0x09;
  ui.OnPlatformKey(tab);
  EXPECT_STREQ(ui.GetTextEntryText(), "\xE2\x88\x92"
                                      "123456");
  ed.Key(EVirtualKey::Home);
  ed.Key(EVirtualKey::Delete); // a whole character, never half of one
  EXPECT_STREQ(ui.GetTextEntryText(), "123456");
  ed.Frame();
  ed.Key(EVirtualKey::Enter);
}

TEST_F(DialogsTest, DefaultCompletionReadsTheParameterAsOneEdit)
{
  HeadlessEditor ed(dlg);
  probe->useDefaultCompletion = true;
  probe->PromptUserInput(0);
  EXPECT_STREQ(ed.UI().GetTextEntryText(), "0.0");
  ed.EnterText("7.25");
  EXPECT_NEAR(dlg.GetParam(0)->Value(), 7.3, 1e-9); // the parameter's own step
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 0", "send 0", "end 0"}));
  EXPECT_NEAR(probe->GetValue(), dlg.GetParam(0)->GetNormalized(), 1e-12);

  dlg.events.clear();
  probe->PromptUserInput(0);
  ed.EnterText("loud");
  EXPECT_TRUE(dlg.events.empty());
}

TEST_F(DialogsTest, RemovingControlsCancelsTheirEntry)
{
  HeadlessEditor ed(dlg);
  ed.UI().CreateTextEntry(*probe, IText(), IRECT(10, 40, 110, 60), "x", -1);
  ed.UI().RemoveAllControls();
  EXPECT_EQ(ed.UI().GetControlInTextEntry(), nullptr);
  ed.Key(EVirtualKey::Enter);
}

TEST_F(DialogsTest, TooltipShowsAfterThePointerRests)
{
  HeadlessEditor ed(dlg);
  ed.UI().EnableTooltips(true);
  probe->SetTooltip("Auto noise-floor");
  ed.MouseMove(20, 20);
  ed.Frame();
  EXPECT_EQ(ed.UI().GetTooltipText(), nullptr);
  ed.Advance(0.7);
  ed.Frame();
  ASSERT_NE(ed.UI().GetTooltipText(), nullptr);
  EXPECT_STREQ(ed.UI().GetTooltipText(), "Auto noise-floor");
  ed.MouseMove(150, 80);
  EXPECT_EQ(ed.UI().GetTooltipText(), nullptr);
}

TEST_F(DialogsTest, OpenURLTakesOnlyWebAddresses)
{
  HeadlessEditor ed(dlg);
  EXPECT_TRUE(ed.UI().OpenURL("https://example.org/r?a=1&b=$(x)"));
  EXPECT_FALSE(ed.UI().OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(ed.UI().OpenURL("https://x\n.org"));
  EXPECT_FALSE(ed.UI().OpenURL(nullptr));
  EXPECT_EQ(ed.Platform().mOpenedURLs, (std::vector<std::string>{"https://example.org/r?a=1&b=$(x)"}));
}

} // namespace
} // namespace km_test
