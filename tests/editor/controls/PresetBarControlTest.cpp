// The preset bar against a recording preset store: zones, stepping, the menu, the name entry, the
// delete confirmation and what it draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "editor/controls/PresetBarControl.h"
#include "tests/editor/controls/DrawProbe.h"
#include "tests/framework/EditorTestSupport.h"

using namespace kestrovanmixer::editor;

namespace
{

using namespace iplug::igraphics;

// A preset store that records the commands it receives as "load A", "factory F", "save A", "delete A".
struct FakeStore
{
  // Factory names, returned by listFactoryPresets; the bar lists them before the user names when
  // it steps.
  std::vector<std::string> factory;
  std::vector<std::string> user;
  // What getCurrentName returns. Loads and saves overwrite it, and tests also set it by hand
  // between clicks to change the bar's current preset under it.
  std::string current;
  bool currentIsFactory = false;
  bool modified = false;
  // Every command in the order it arrives. Tests compare the whole vector, so an extra or repeated
  // call fails them.
  std::vector<std::string> calls;

  // Each lambda captures this, so it reads the store as it is at call time. Assigning a new
  // FakeStore to the fixture member keeps the same address, so edits made after the editor is
  // built still reach the bar.
  PresetBarCallbacks Callbacks()
  {
    PresetBarCallbacks cb;
    cb.listUserPresets = [this] { return user; };
    cb.getCurrentName = [this] { return current; };
    // A load goes through Did so the current name and its factory flag follow the choice, as the
    // next step from it needs.
    cb.loadUserPreset = [this](const std::string& n) { Did("load " + n, n, false); };
    // Saving an existing name leaves the list as it is, and a new name is appended at the end. The
    // factory flag is left untouched.
    cb.savePreset = [this](const std::string& n)
    {
      calls.push_back("save " + n);
      if (std::find(user.begin(), user.end(), n) == user.end()) user.push_back(n);
      current = n;
    };
    // Removes every entry equal to the name but leaves current alone; a test moves current itself
    // after a delete.
    cb.deletePreset = [this](const std::string& n)
    {
      calls.push_back("delete " + n);
      user.erase(std::remove(user.begin(), user.end(), n), user.end());
    };
    cb.isModified = [this] { return modified; };
    cb.listFactoryPresets = [this] { return factory; };
    cb.loadFactoryPreset = [this](const std::string& n) { Did("factory " + n, n, true); };
    cb.isFactoryPreset = [this] { return currentIsFactory; };
    return cb;
  }
  // Without the flag, a factory preset and a user preset of one name could not be told apart when
  // stepping.
  void Did(const std::string& call, const std::string& name, bool isFactory)
  {
    calls.push_back(call);
    current = name;
    currentIsFactory = isFactory;
  }
};

// modified starts false and calls starts empty; currentIsFactory defaults to a user preset.
FakeStore Store(std::vector<std::string> factory, std::vector<std::string> user, std::string current,
                bool currentIsFactory = false)
{
  FakeStore store;
  store.factory = std::move(factory);
  store.user = std::move(user);
  store.current = std::move(current);
  store.currentIsFactory = currentIsFactory;
  return store;
}

// The zone positions and widths checked in the first test follow from these values. Tests read
// dimText, hoverFill and textStyle, and change label, by name.
PresetBarStyle LayoutStyle()
{
  return {IColor(255, 20, 20, 20),
          IColor(77, 250, 250, 250),
          IColor(255, 250, 250, 250),
          IColor(107, 250, 250, 250),
          IColor(20, 250, 250, 250),
          IColor(255, 255, 157, 46),
          IText(11.f, COLOR_WHITE, "Roboto-Regular"),
          1.f,
          "",
          IColor(255, 17, 17, 17),
          IColor(26, 250, 250, 250),
          28.f,
          28.f};
}

class PresetBarTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dlg.mMakeGraphicsFunc = [this] { return new IGraphics(dlg, 542, 428); };
    // Runs each time a HeadlessEditor is built, so store, style and withSettings must be set
    // before one is constructed. bar then points at that editor's new control.
    dlg.layout = [this](IGraphics& g)
    {
      g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      g.EnableMouseOver(true);
      // With an empty SettingsFunc the bar leaves out its settings zone. The set one only records
      // the rect it is handed.
      auto settings =
          withSettings ? PresetBarControl::SettingsFunc([this](const IRECT& r) { settingsAt.push_back(r); })
                       : PresetBarControl::SettingsFunc();
      bar = new PresetBarControl(IRECT(0, 0, 542, 32), style, store.Callbacks(), settings);
      g.AttachControl(bar);
    };
  }

  // Zones are numbered from 1, as HitZone reports them, with 0 meaning no zone. GetZoneRects is
  // indexed from 0, hence the minus one.
  IRECT Zone(int zone) const { return bar->GetZoneRects()[static_cast<size_t>(zone - 1)]; }
  void ClickZone(HeadlessEditor& ed, int zone) { ed.Click(Zone(zone).MW(), Zone(zone).MH()); }
  // The texts the bar draws in a frame.
  static std::vector<std::string> DrawnTexts(HeadlessEditor& ed)
  {
    std::vector<std::string> texts;
    for (const IDrawCall& c : km_test::RecordFrame(ed))
      if (c.op == "DrawText") texts.push_back(c.text);
    return texts;
  }

  km_test::TestDelegate dlg;
  FakeStore store;
  PresetBarStyle style = LayoutStyle();
  bool withSettings = true;
  std::vector<IRECT> settingsAt;
  PresetBarControl* bar = nullptr;
};

TEST_F(PresetBarTest, ZonesFollowTheMarginsTheSettingsButtonAndTheLabel)
{
  {
    HeadlessEditor ed(dlg);
    // The arrow and settings buttons are squares as tall as the zones, e.g. 42.75 - 22.27 = 20.48
    // = 26.24 - 5.76. Zones 4 to 6 are each 69.63 wide, with 3.28 between them.
    const float expected[7][2] = {{22.27f, 42.75f},   {42.75f, 242.64f},  {242.64f, 263.12f},
                                  {273.36f, 342.99f}, {346.27f, 415.90f}, {419.18f, 488.81f},
                                  {499.05f, 519.53f}};
    for (int zone = 1; zone <= 7; ++zone)
    {
      SCOPED_TRACE(zone);
      EXPECT_NEAR(Zone(zone).L, expected[zone - 1][0], 0.01f);
      EXPECT_NEAR(Zone(zone).R, expected[zone - 1][1], 0.01f);
      // The zones sit 5.76 units inside the 32-unit bar at top and bottom: 32 - 5.76 = 26.24.
      EXPECT_NEAR(Zone(zone).T, 5.76f, 0.001f);
      EXPECT_NEAR(Zone(zone).B, 26.24f, 0.001f);
      // A zone includes its top-left corner but not points on its bottom edge.
      EXPECT_EQ(bar->HitZone(Zone(zone).L, Zone(zone).T), zone);
      EXPECT_NE(bar->HitZone(Zone(zone).R - 0.001f, Zone(zone).B), zone);
    }
    // x = 5 lies in the left margin before zone 1, where HitZone reports 0.
    EXPECT_EQ(bar->HitZone(5.f, 16.f), 0);
    ClickZone(ed, 7);
    // The settings callback receives exactly zone 7's rect.
    ASSERT_EQ(settingsAt.size(), 1u);
    EXPECT_EQ(settingsAt[0], Zone(7));
  }
  withSettings = false;
  {
    HeadlessEditor ed(dlg);
    // Without settings, the name zone widens from 199.89 to 210 units and zone 7 collapses to an
    // all-zero rect. Its former spot at x = 510 then hits nothing.
    EXPECT_NEAR(Zone(2).W(), 210.f, 0.001f);
    EXPECT_TRUE(Zone(7).AllZero());
    EXPECT_EQ(bar->HitZone(510.f, 16.f), 0);
  }
  style.label = "Preset";
  {
    HeadlessEditor ed(dlg);
    // A label pushes zone 1 120 units right and is drawn as its own text.
    EXPECT_NEAR(Zone(1).L, 22.27f + 120.f, 0.01f);
    const std::vector<std::string> texts = DrawnTexts(ed);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Preset"), texts.end());
  }
}

TEST_F(PresetBarTest, StepsWrapAroundAndStartFromAnEndWithoutACurrentPreset)
{
  struct Case
  {
    const char* current;
    int zone;
    const char* loaded;
  };
  // Zone 3 steps forward and zone 1 back over A, B, C. With no current preset, or one not in the
  // list ("Gone"), forward starts at the first and back at the last. A back and C forward wrap
  // round.
  const Case cases[] = {
      {"", 3, "load A"},  {"", 1, "load C"},  {"C", 3, "load A"},
      {"A", 1, "load C"}, {"B", 3, "load C"}, {"Gone", 3, "load A"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.current) + " zone " + std::to_string(c.zone));
    // A fresh store and editor for each case, so the calls log holds only that click.
    store = Store({}, {"A", "B", "C"}, c.current);
    HeadlessEditor ed(dlg);
    ClickZone(ed, c.zone);
    EXPECT_EQ(store.calls, std::vector<std::string>{c.loaded});
  }
  // A factory preset of the same name is another preset: the list holds factory ones first.
  store = Store({"A"}, {"A"}, "A", true);
  HeadlessEditor ed(dlg);
  // The list is factory A, then user A. From the factory one, forward loads user A; from there it
  // wraps to factory A, which works only because Did updated the factory flag.
  ClickZone(ed, 3);
  ClickZone(ed, 3);
  EXPECT_EQ(store.calls, (std::vector<std::string>{"load A", "factory A"}));
}

TEST_F(PresetBarTest, WithoutPresetsTheArrowsAreDimAndNothingOpens)
{
  HeadlessEditor ed(dlg);
  // With no presets, hovering the previous arrow must not light it; the frame below is drawn with
  // the pointer over it.
  ed.MouseMove(Zone(1).MW(), Zone(1).MH());
  for (const IDrawCall& c : km_test::RecordFrame(ed))
  {
    if (c.op == "FillTriangle")
    {
      EXPECT_EQ(c.color, style.dimText);
    }
    EXPECT_FALSE(c.op == "FillRoundRect" && c.color == style.hoverFill) << "hover fill on a dim arrow";
  }
  // Previous, the name zone (which opens the menu) and next all do nothing when there is nothing
  // to list.
  for (int zone : {1, 2, 3})
    ClickZone(ed, zone);
  EXPECT_TRUE(store.calls.empty());
  EXPECT_FALSE(ed.UI().IsModalOpen());
}

TEST_F(PresetBarTest, MenuListsFactoryPresetsInASubmenuAndLoadsTheChoice)
{
  store = Store({"Lecture"}, {"Desk", "Podium"}, "Podium");
  HeadlessEditor ed(dlg);
  ClickZone(ed, 2);
  // PopupItems writes a checked item with "[x]" and a separator as "---"; the current preset,
  // Podium, is checked.
  EXPECT_EQ(km_test::PopupItems(ed),
            (std::vector<std::string>{"Factory presets", "---", "Desk", "[x] Podium"}));
  // Item 0 of the top menu is the factory submenu; clicking it opens level 1.
  const IRECT factory = ed.UI().GetPopupItemRect(0, 0);
  ed.Click(factory.MW(), factory.MH());
  EXPECT_EQ(km_test::PopupItems(ed, 1), std::vector<std::string>{"Lecture"});
  // Escape closes the menu without a choice, so nothing is loaded.
  ed.Key(EVirtualKey::Escape);
  EXPECT_TRUE(store.calls.empty());

  // Each choice is loaded once, when the user makes it.
  ClickZone(ed, 2);
  // Index 2 skips the submenu and the separator to pick Desk. {0, 0} takes the first item in the
  // submenu, and an empty answer dismisses the menu.
  ed.AnswerPopup({2});
  ClickZone(ed, 2);
  ed.AnswerPopup({0, 0});
  ClickZone(ed, 2);
  ed.AnswerPopup({});
  EXPECT_EQ(store.calls, (std::vector<std::string>{"load Desk", "factory Lecture"}));
}

TEST_F(PresetBarTest, SaveAsOpensAWideEntryOfEightyCharactersAndCleansTheName)
{
  store = Store({}, {"Desk"}, "Desk");
  HeadlessEditor ed(dlg);
  // Zone 5 opens the name entry filled with the current name, at least 220 wide and centred on the
  // name zone.
  ClickZone(ed, 5);
  ASSERT_STREQ(ed.UI().GetTextEntryText(), "Desk");
  EXPECT_GE(ed.UI().GetTextEntryRect().W(), 220.f);
  EXPECT_NEAR(ed.UI().GetTextEntryRect().MW(), Zone(2).MW(), 0.01f);
  // A 100-character name is cut to 80.
  ed.EnterText(std::string(100, 'n').c_str());
  EXPECT_EQ(store.calls, std::vector<std::string>{"save " + std::string(80, 'n')});

  store.calls.clear();
  ClickZone(ed, 5);
  // An entry of only whitespace saves nothing; the next entry is trimmed at both ends.
  ed.EnterText(" \t ");
  ClickZone(ed, 5);
  ed.EnterText("\t Lectern  ");
  EXPECT_EQ(store.calls, std::vector<std::string>{"save Lectern"});
  // The list was rebuilt: the new preset is the step after the last one.
  ClickZone(ed, 1);
  EXPECT_EQ(store.calls.back(), "load " + std::string(80, 'n'));

  // Whatever text an entry hands the bar is cleaned as every preset name is (the framework's entry
  // itself takes no control characters).
  bar->OnTextEntryCompletion("\tInter\rview\x7F", 0);
  EXPECT_EQ(store.calls.back(), "save Inter view");
}

TEST_F(PresetBarTest, SaveAndDeleteActOnlyOnAnEditablePresetAndDeleteAsksTwice)
{
  store = Store({"Lecture"}, {"Desk", "Podium"}, "Lecture", true);
  {
    HeadlessEditor ed(dlg);
    // Save (zone 4) and delete (zone 6), with delete pressed twice so an armed delete would fire,
    // act on nothing while a factory preset is current.
    for (int zone : {4, 6, 6})
      ClickZone(ed, zone);
    EXPECT_TRUE(store.calls.empty()) << "a factory preset is neither saved nor deleted";
  }
  store.current = "Desk";
  store.currentIsFactory = false;
  HeadlessEditor ed(dlg);
  ClickZone(ed, 4);
  EXPECT_EQ(store.calls, std::vector<std::string>{"save Desk"});

  // Reads the delete button's text from a fresh frame; anything other than "Sure?" counts as the
  // unarmed label.
  const auto deleteText = [&]
  {
    const std::vector<std::string> texts = DrawnTexts(ed);
    return std::count(texts.begin(), texts.end(), "Sure?") ? "Sure?" : "Delete";
  };
  ed.DoubleClick(Zone(6).MW(), Zone(6).MH());
  EXPECT_STREQ(deleteText(), "Sure?") << "a double click only arms";
  ed.MouseMove(Zone(5).MW(), Zone(5).MH());
  EXPECT_STREQ(deleteText(), "Delete") << "leaving the button disarms";
  ClickZone(ed, 6);
  ed.Click(5.f, 16.f); // the bar, outside every zone
  EXPECT_STREQ(deleteText(), "Delete");
  ClickZone(ed, 6);
  ed.MouseMove(270.f, 300.f); // off the bar
  EXPECT_STREQ(deleteText(), "Delete");

  // Armed for one preset, the confirming click finds another current: it arms again.
  ClickZone(ed, 6);
  store.current = "Podium";
  ClickZone(ed, 6);
  EXPECT_STREQ(deleteText(), "Sure?");
  ClickZone(ed, 6);
  EXPECT_EQ(store.calls, (std::vector<std::string>{"save Desk", "delete Podium"}));
  // The deleted preset is gone from the list at once.
  store.current = "Lecture";
  store.currentIsFactory = true;
  ClickZone(ed, 3);
  EXPECT_EQ(store.calls.back(), "load Desk");
}

TEST_F(PresetBarTest, NameIsCutWholeCharactersWithTheModifiedMarkKept)
{
  store = Store({}, {}, "");
  HeadlessEditor ed(dlg);
  std::vector<std::string> texts = DrawnTexts(ed);
  // A store with no presets and no current name draws the placeholder "no preset".
  EXPECT_NE(std::find(texts.begin(), texts.end(), "no preset"), texts.end());

  std::string longName;
  for (int i = 0; i < 60; ++i)
    longName += "\xC3\xA9"; // é, two bytes each
  store.current = longName;
  // A modified preset keeps its "*" even when the name must be cut.
  store.modified = true;
  texts = DrawnTexts(ed);
  const auto shown =
      std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.find("\xC3\xA9") == 0; });
  ASSERT_NE(shown, texts.end());
  // The cut name must end with this suffix: the cut mark followed by the modified star.
  const std::string suffix = "\xE2\x80\xA6*";
  ASSERT_GT(shown->size(), suffix.size());
  EXPECT_EQ(shown->substr(shown->size() - suffix.size()), suffix);
  // Every character before the suffix is two bytes, so an even byte count shows the cut fell
  // between characters.
  EXPECT_EQ((shown->size() - suffix.size()) % 2, 0u) << "no character is split";
  const IText text = style.textStyle;
  // The shown text fits the name zone less the 5.76-unit padding on each side, with 0.01 of slack.
  EXPECT_LE(ed.UI().MeasureText(text, shown->c_str()), Zone(2).W() - 2.f * 5.76f + 0.01f);

  store.current = "Desk";
  texts = DrawnTexts(ed);
  // A short name is drawn whole, with the star appended.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Desk*"), texts.end());
}

} // namespace
