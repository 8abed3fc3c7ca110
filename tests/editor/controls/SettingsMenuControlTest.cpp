// The settings menu against recording callbacks: its items with their check marks, and what each
// choice calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controls/SettingsMenuControl.h"
#include "tests/editor/controls/DrawProbe.h"
#include "tests/framework/EditorTestSupport.h"

using namespace kestrovanmixer::editor;

namespace
{

using namespace iplug::igraphics;

class SettingsMenuTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dlg.mMakeGraphicsFunc = [this] { return new IGraphics(dlg, 542, 428); };
    dlg.layout = [this](IGraphics& g)
    {
      g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      SettingsMenuCallbacks cb;
      // The getters read the fixture's fields when the menu is built, so tests set scale and
      // accent before opening it.
      cb.getWindowScale = [this] { return scale; };
      // The setters only record. The scale goes through std::to_string, so the expected strings
      // format the same float the same way.
      cb.setWindowScale = [this](float s) { calls.push_back("scale " + std::to_string(s)); };
      cb.getAccentIndex = [this] { return accent; };
      cb.setAccentIndex = [this](int i) { calls.push_back("accent " + std::to_string(i)); };
      if (withUpdates)
      {
        // The update item and its separator go between the window sizes and the version line, and
        // keep their own check mark.
        cb.addUpdateItems = [](IPopupMenu& m)
        {
          m.AddItem(new IPopupMenu::Item("Check for updates", IPopupMenu::Item::kChecked));
          m.AddSeparator();
        };
        cb.onUpdateItem = [this](int i) { calls.push_back("update " + std::to_string(i)); };
      }
      menu = new SettingsMenuControl(cb, "1.0.0");
      g.AttachControl(menu);
    };
  }

  // Opens the menu and reads its items back.
  std::vector<std::string> Items(HeadlessEditor& ed)
  {
    // Opens at the settings button's rect; Escape then closes the popup so the next OpenMenu
    // starts fresh.
    menu->OpenMenu(IRECT(499, 6, 520, 26));
    std::vector<std::string> items = km_test::PopupItems(ed);
    ed.Key(EVirtualKey::Escape);
    return items;
  }

  km_test::TestDelegate dlg;
  float scale = 1.f;
  int accent = 5;
  bool withUpdates = true;
  std::vector<std::string> calls;
  SettingsMenuControl* menu = nullptr;
};

TEST_F(SettingsMenuTest, ItemsShowTheAccentTheWindowSizeAndTheUpdateSwitch)
{
  accent = 2;
  scale = 677.f / 542.f; // what an editor at draw scale 1.25 reports
  {
    HeadlessEditor ed(dlg);
    // The control draws nothing and takes no clicks; it acts only through OpenMenu.
    EXPECT_TRUE(menu->IsHidden());
    EXPECT_TRUE(menu->mIgnoreMouse);
    // Accent 2 checks the third colour. 677/542 is about 1.2491, yet 1.25x is checked, so the size
    // match allows a small difference.
    EXPECT_EQ(Items(ed), (std::vector<std::string>{"Green", "Red", "[x] Orange", "Blue", "Purple",
                                                   "DAW color", "---", "Window 0.75x", "Window 1x",
                                                   "[x] Window 1.25x", "Window 1.5x", "Window 2x", "---",
                                                   "[x] Check for updates", "---", "Kestrovan-mixer 1.0.0"}));
  }
  // Out of the table, and between two sizes: nothing is checked.
  accent = 9;
  scale = 1.1f;
  // Without the update callbacks, their item and separator are left out.
  withUpdates = false;
  HeadlessEditor ed(dlg);
  EXPECT_EQ(Items(ed),
            (std::vector<std::string>{"Green", "Red", "Orange", "Blue", "Purple", "DAW color", "---",
                                      "Window 0.75x", "Window 1x", "Window 1.25x", "Window 1.5x", "Window 2x",
                                      "---", "Kestrovan-mixer 1.0.0"}));
}

TEST_F(SettingsMenuTest, ChoicesCallTheirCallbacks)
{
  HeadlessEditor ed(dlg);
  menu->OpenMenu(IRECT(499, 6, 520, 26));
  EXPECT_TRUE(calls.empty()); // nothing before the choice
  // Index 1 is Red (accent 1) and 5 is DAW color (accent 5, already current but still set).
  // Indices 7 and 11 are the 0.75x and 2x sizes, and 13 is the update item, reported as index 0
  // among the added items.
  ed.AnswerPopup({1});
  for (int item : {5, 7, 11, 13})
  {
    menu->OpenMenu(IRECT(499, 6, 520, 26));
    ed.AnswerPopup({item});
  }
  menu->OpenMenu(IRECT(499, 6, 520, 26));
  // An empty answer dismisses the menu without a call.
  ed.AnswerPopup({});
  EXPECT_EQ(calls, (std::vector<std::string>{"accent 1", "accent 5", "scale " + std::to_string(0.75f),
                                             "scale " + std::to_string(2.f), "update 0"}));
}

TEST_F(SettingsMenuTest, EmptyCallbacksAreSkipped)
{
  dlg.layout = [this](IGraphics& g)
  {
    // No callbacks and a null version string: the menu must still build and answer.
    menu = new SettingsMenuControl(SettingsMenuCallbacks{}, nullptr);
    g.AttachControl(menu);
  };
  HeadlessEditor ed(dlg);
  const std::vector<std::string> items = Items(ed);
  // 14 items, the same count as with updates off.
  ASSERT_EQ(items.size(), 14u);
  // Without getters the checks fall on Green and 1x, i.e. accent 0 and scale 1.
  EXPECT_EQ(items[0], "[x] Green");
  EXPECT_EQ(items[8], "[x] Window 1x");
  for (int item : {0, 8})
  {
    // Choosing items with no setters set calls nothing and must not fail.
    menu->OpenMenu(IRECT(499, 6, 520, 26));
    ed.AnswerPopup({item});
  }
}

} // namespace
