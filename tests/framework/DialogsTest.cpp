// The dialogs drawn inside the editor: popup menus, message boxes, text entries and tooltips,
// answered by script through the same pointer and key events a user makes.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"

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
