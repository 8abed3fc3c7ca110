// The dialogs drawn inside the editor: popup menus, message boxes, text entries and tooltips,
// answered by script through the same pointer and key events a user makes.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace km_test
{
namespace
{

// Building a HeadlessEditor from dlg runs its layout, which attaches one ProbeControl logging into
// log and re-points probe at it, so probe is valid only once an editor exists.
struct DialogsTest : ::testing::Test
{
  TestDelegate dlg;
  std::vector<std::string> log;
  ProbeControl* probe = nullptr;
  // Top-level indices are 0 Green (checked), 1 Disabled, 2 the separator, 3 More and 4 Last.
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
    // In the submenu, One is index 0 and Two index 1.
    sub->AddItem("One");
    sub->AddItem("Two");
    menu.AddItem("More", sub);
    menu.AddItem("Last");
  }

  // Opens the menu anchored on the probe's rectangle and returns the menu holding the chosen item,
  // or nullptr when nothing was chosen.
  IPopupMenu* Open(HeadlessEditor& ed) { return ed.UI().CreatePopupMenu(*probe, menu, probe->mRECT, 3); }
};

TEST_F(DialogsTest, PopupAnswersThroughTheControlBeforeReturning)
{
  HeadlessEditor ed(dlg);
  // Scripts a choice of index 4, Last, in the top menu; the probe hears it before Open returns.
  ed.AnswerPopup({4});
  EXPECT_EQ(Open(ed), &menu);
  EXPECT_EQ(probe->selections, (std::vector<int>{4}));
  EXPECT_EQ(menu.GetChosenItemIdx(), 4);

  // Through a submenu: the answer is the submenu that holds the chosen item.
  ed.AnswerPopup({3, 1});
  IPopupMenu* chosen = Open(ed);
  ASSERT_EQ(chosen, menu.GetItem(3)->GetSubmenu());
  EXPECT_EQ(chosen->GetChosenItemIdx(), 1);
  EXPECT_EQ(menu.GetChosenItemIdx(), -1);

  // Separators and disabled items cannot be chosen; the menu stays open, then is dismissed.
  ed.AnswerPopup({1});
  EXPECT_EQ(Open(ed), nullptr);
  ed.AnswerPopup({2});
  EXPECT_EQ(Open(ed), nullptr);
  ed.AnswerPopup({});
  EXPECT_EQ(Open(ed), nullptr);
  // The submenu choice reaches the probe as 1, and each of the three dismissals as -1.
  EXPECT_EQ(probe->selections, (std::vector<int>{4, 1, -1, -1, -1}));
  EXPECT_FALSE(ed.UI().IsModalOpen());
}

TEST_F(DialogsTest, PopupIsDrawnBelowItsAnchorAndKeysWork)
{
  HeadlessEditor ed(dlg);
  // The callback runs while the popup is open, driving it with real key events.
  ed.OnModal(
      [&](HeadlessEditor& e)
      {
        e.Frame();
        // Too tall to fit below its anchor in this small editor: it stays inside the editor.
        const IRECT first = e.UI().GetPopupItemRect(0, 0);
        EXPECT_GE(first.T, 0.f);
        EXPECT_LE(e.UI().GetPopupItemRect(0, 4).B, 100.f);
        EXPECT_GT(e.Pixel(first.MW(), first.MH()).R, 30); // the menu's panel, not the background
        e.Key(EVirtualKey::Down);                         // Green
        e.Key(EVirtualKey::Down);                         // skips the disabled item and the separator: More
        e.Key(EVirtualKey::Right);
        EXPECT_EQ(e.UI().NPopupLevels(), 2);
        e.Key(EVirtualKey::Down);
        e.Key(EVirtualKey::Enter); // One
      });
  IPopupMenu* chosen = Open(ed);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetChosenItemIdx(), 0);
}

// With the controls removed or the editor closed while the menu is open, Open returns nullptr and
// the probe is told nothing.
TEST_F(DialogsTest, RemovingControlsOrClosingWhileAPopupIsOpenCallsNobody)
{
  {
    HeadlessEditor ed(dlg);
    ed.OnModal([](HeadlessEditor& e) { e.UI().RemoveAllControls(); });
    EXPECT_EQ(Open(ed), nullptr);
  }
  HeadlessEditor ed(dlg);
  ed.OnModal([](HeadlessEditor& e) { e.Close(); });
  ProbeControl* p = probe;
  EXPECT_EQ(ed.UI().CreatePopupMenu(*p, menu, p->mRECT), nullptr);
  EXPECT_FALSE(ed.IsOpen());
}

// The menu opens inside the press handler, so it receives the matching release; the probe logs
// only its press, and its edits still pair up.
TEST_F(DialogsTest, PressOnAControlThatOpensAMenuEndsItsEdit)
{
  HeadlessEditor ed(dlg);
  probe->onDown = [&] { Open(ed); };
  ed.AnswerPopup({0});
  ed.Click(20, 20);
  EXPECT_EQ(probe->selections, (std::vector<int>{0}));
  EXPECT_TRUE(dlg.EditsBalanced());
  EXPECT_EQ(log, (std::vector<std::string>{"p down"})); // the release went to the menu
}

// Each AnswerMessageBox scripts one box; a box with no scripted answer is dismissed and returns
// kNO for yes/no or kCANCEL for OK/cancel.
TEST_F(DialogsTest, MessageBoxReturnsTheAnswer)
{
  HeadlessEditor ed(dlg);
  ed.AnswerMessageBox(kYES);
  EXPECT_EQ(
      ed.UI().ShowMessageBox("A preset named \"x\" already exists. Replace it?", "Save preset", kMB_YESNO),
      kYES);
  ed.AnswerMessageBox(kNO);
  EXPECT_EQ(ed.UI().ShowMessageBox("Again?", "Save preset", kMB_YESNO), kNO);
  // Dismissed: the answer that changes nothing.
  EXPECT_EQ(ed.UI().ShowMessageBox("Dismissed", "", kMB_YESNO), kNO);
  EXPECT_EQ(ed.UI().ShowMessageBox("Dismissed", "", kMB_OKCANCEL), kCANCEL);
  EMsgBoxResult handled = kNoResult;
  ed.AnswerMessageBox(kOK);
  ed.UI().ShowMessageBox("could not write x", "Presets", kMB_OK, [&](EMsgBoxResult r) { handled = r; });
  EXPECT_EQ(handled, kOK);
  // Every box is recorded, dismissed ones included, so the fifth text is the last box's message.
  ASSERT_EQ(ed.MessageBoxTexts().size(), 5u);
  EXPECT_EQ(ed.MessageBoxTexts()[4], "could not write x");
}

TEST_F(DialogsTest, TextEntryTypesConfirmsAndCancels)
{
  HeadlessEditor ed(dlg);
  IGraphics& ui = ed.UI();
  // Raising the length to 16 leaves room for all eight typed characters.
  probe->mTextEntryLength = 16;
  ui.CreateTextEntry(*probe, IText(12.f, COLOR_WHITE), IRECT(10, 40, 110, 60), "-20.0", -1);
  EXPECT_EQ(ui.GetControlInTextEntry(), probe);
  EXPECT_TRUE(ed.Platform().mHasKeyboardFocus);
  ui.CreateTextEntry(*probe, IText(), IRECT(), "second", -1); // ignored while one is open
  EXPECT_STREQ(ui.GetTextEntryText(), "-20.0");
  ed.Type("-12,5 dB"); // replaces the preselected text
  // The caret moves back before B and Backspace removes the d, which gives -12,5 B.
  ed.Key(EVirtualKey::Left);
  ed.Key(EVirtualKey::Backspace);
  ed.Key(EVirtualKey::Enter);
  EXPECT_EQ(probe->completions, (std::vector<std::string>{"-12,5 B"}));
  EXPECT_EQ(ui.GetControlInTextEntry(), nullptr);
  EXPECT_FALSE(ed.Platform().mHasKeyboardFocus);

  ui.CreateTextEntry(*probe, IText(), IRECT(10, 40, 110, 60), "abc", -1);
  // Escape cancels, so no second completion is added.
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
  // With the default length of 7, the leading multi-byte character counts as one, so only 123456
  // follows it, and the tab's control codepoint is dropped.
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
  // A frame is drawn with the entry open before Enter confirms it.
  ed.Frame();
  ed.Key(EVirtualKey::Enter);
}

TEST_F(DialogsTest, DefaultCompletionReadsTheParameterAsOneEdit)
{
  HeadlessEditor ed(dlg);
  probe->useDefaultCompletion = true;
  // The entry starts from the parameter's current display text.
  probe->PromptUserInput(0);
  EXPECT_STREQ(ed.UI().GetTextEntryText(), "0.0");
  ed.EnterText("7.25");
  EXPECT_NEAR(dlg.GetParam(0)->Value(), 7.3, 1e-9); // the parameter's own step
  // One accepted entry gives exactly one begin, send and end for parameter 0.
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 0", "send 0", "end 0"}));
  EXPECT_NEAR(probe->GetValue(), dlg.GetParam(0)->GetNormalized(), 1e-12);

  dlg.events.clear();
  probe->PromptUserInput(0);
  // Text that does not parse as a value changes nothing and sends no events.
  ed.EnterText("loud");
  EXPECT_TRUE(dlg.events.empty());
}

TEST_F(DialogsTest, RemovingControlsCancelsTheirEntry)
{
  HeadlessEditor ed(dlg);
  ed.UI().CreateTextEntry(*probe, IText(), IRECT(10, 40, 110, 60), "x", -1);
  // Removing the controls closes their entry, so the Enter that follows reaches nobody.
  ed.UI().RemoveAllControls();
  EXPECT_EQ(ed.UI().GetControlInTextEntry(), nullptr);
  ed.Key(EVirtualKey::Enter);
}

TEST_F(DialogsTest, TooltipShowsAfterThePointerRests)
{
  HeadlessEditor ed(dlg);
  ed.UI().EnableTooltips(true);
  probe->SetTooltip("Auto noise-floor");
  // A frame right after the move shows no tooltip; it appears only after 0.7 seconds of rest and a
  // frame.
  ed.MouseMove(20, 20);
  ed.Frame();
  EXPECT_EQ(ed.UI().GetTooltipText(), nullptr);
  ed.Advance(0.7);
  ed.Frame();
  ASSERT_NE(ed.UI().GetTooltipText(), nullptr);
  EXPECT_STREQ(ed.UI().GetTooltipText(), "Auto noise-floor");
  // Moving off the control clears the tooltip at once, without waiting for a frame.
  ed.MouseMove(150, 80);
  EXPECT_EQ(ed.UI().GetTooltipText(), nullptr);
}

TEST_F(DialogsTest, OpenURLTakesOnlyWebAddresses)
{
  HeadlessEditor ed(dlg);
  // An https address is taken even with shell-like characters, while a file scheme, an embedded
  // newline and null are all refused.
  EXPECT_TRUE(ed.UI().OpenURL("https://example.org/r?a=1&b=$(x)"));
  EXPECT_FALSE(ed.UI().OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(ed.UI().OpenURL("https://x\n.org"));
  EXPECT_FALSE(ed.UI().OpenURL(nullptr));
  // Only the accepted address reaches the platform's list of opened addresses.
  EXPECT_EQ(ed.Platform().mOpenedURLs, (std::vector<std::string>{"https://example.org/r?a=1&b=$(x)"}));
}

} // namespace
} // namespace km_test
