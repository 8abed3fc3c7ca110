// The METERS view's strips: geometry, scrolling and its clamp, name fitting on multi-byte names,
// colours with the default grey, the leader's lamp and the gain bars and numbers.

#include <gtest/gtest.h>

#include "SmallControlsTestSupport.h"
#include "editor/controls/GroupStripsControl.h"

using namespace kestrovanmixer::editor;

namespace km_controls_test
{
namespace
{

using kestrovanmixer::plugin::GroupStripMember;
using kestrovanmixer::plugin::StripColour;

const IColor kStripAccent(255, 200, 80, 20);
const IColor kCard(255, 16, 16, 16);
const IColor kWell(255, 15, 15, 15);
const IColor kUnlit(41, 250, 250, 250);
const IColor kHeaderColor(255, 255, 176, 32);

GroupStripMember Member(std::string name, float gainDb = 0.f, bool leader = false, bool self = false)
{
  GroupStripMember m;
  m.name = std::move(name);
  m.gainDb = gainDb;
  m.isLeader = leader;
  m.isSelf = self;
  return m;
}

struct GroupStripsTest : ::testing::Test
{
  explicit GroupStripsTest(float scale = 1.f) : dlg(scale) {}

  StandInDelegate dlg;
  GroupStripsControl* strips = nullptr;

  void SetUp() override
  {
    dlg.layout = [this](IGraphics& g)
    {
      const IColor white(255, 250, 250, 250);
      strips = static_cast<GroupStripsControl*>(g.AttachControl(
          new GroupStripsControl(IRECT(30, 104, 512, 358), IText(12.f, white, "Roboto-Regular"),
                                 IText(12.f, white, "RobotoCondensed-Bold"),
                                 IText(12.f, IColor(133, 250, 250, 250), "Roboto-Regular"),
                                 IText(12.f, kHeaderColor, "Roboto-Regular", EAlign::Near), kCard, kWell,
                                 IColor(18, 250, 250, 250), kStripAccent, white, kUnlit)));
    };
  }

  // As the idle refresh hands over a new list.
  void SetMembers(size_t n)
  {
    strips->mMembers.assign(n, Member("Mic"));
    strips->ClampScroll();
    strips->SetDirty(false);
  }

  std::vector<IDrawCall> Cards(HeadlessEditor& ed)
  {
    std::vector<IDrawCall> cards;
    for (const IDrawCall& c : CallsOf(RecordDraw(ed, *strips), "FillRoundRect"))
      if (c.color == kCard) cards.push_back(c);
    return cards;
  }
};

TEST_F(GroupStripsTest, SixStripsFitASeventhBringsTheScrollBar)
{
  HeadlessEditor ed(dlg);
  SetMembers(6);
  EXPECT_FLOAT_EQ(strips->ContentWidth(), 480.f);
  EXPECT_FLOAT_EQ(strips->MaxScroll(), 0.f);
  auto cards = Cards(ed);
  ASSERT_EQ(cards.size(), 6u);
  EXPECT_EQ(cards[5].rect, IRECT(435, 104, 510, 358));

  SetMembers(7);
  EXPECT_FLOAT_EQ(strips->MaxScroll(), 79.f);
  const auto calls = RecordDraw(ed, *strips);
  cards = Cards(ed);
  // The seventh starts at 516, wholly right of the control, and is not drawn.
  ASSERT_EQ(cards.size(), 6u);
  EXPECT_EQ(cards[0].rect, IRECT(30, 104, 105, 350));
  const auto rounds = CallsOf(calls, "FillRoundRect");
  ASSERT_GE(rounds.size(), 2u);
  EXPECT_EQ(rounds[rounds.size() - 2].rect, IRECT(30, 352, 512, 358)); // the track
  EXPECT_NEAR(rounds.back().rect.W(), 482.f * 482.f / 561.f, 1e-3f);   // the thumb
  EXPECT_EQ(rounds.back().rect.L, 30.f);
}

TEST_F(GroupStripsTest, DragAndWheelScrollWithinRange)
{
  HeadlessEditor ed(dlg);
  SetMembers(7);
  struct Step
  {
    std::function<void()> act;
    float scroll;
  };
  const std::vector<Step> steps = {
      {[&] { ed.Drag(300, 200, 260, 200); }, 40.f}, // strips follow the pointer to the left
      {[&] { ed.Drag(300, 200, 200, 200); }, 79.f}, // held at the largest offset
      {[&] { ed.Wheel(300, 200, 1.f); }, 55.f}, // one step is 24 units
      {[&] { ed.Wheel(300, 200, -5.f); }, 79.f},    {[&] { ed.Drag(200, 200, 400, 200); }, 0.f},
  };
  for (size_t i = 0; i < steps.size(); ++i)
  {
    steps[i].act();
    EXPECT_FLOAT_EQ(strips->mScroll, steps[i].scroll) << i;
  }
  EXPECT_TRUE(dlg.events.empty());

  // At the largest offset the first strip lies wholly left of the control and is not drawn; the
  // thumb reaches the right end.
  ed.Wheel(300, 200, -5.f);
  const auto cards = Cards(ed);
  ASSERT_EQ(cards.size(), 6u);
  EXPECT_FLOAT_EQ(cards[0].rect.L, 32.f);
  EXPECT_NEAR(CallsOf(RecordDraw(ed, *strips), "FillRoundRect").back().rect.R, 512.f, 1e-3f);

  // A shorter list brings the offset back into range; no strips, back to 0.
  strips->mScroll = 79.f;
  SetMembers(6);
  EXPECT_FLOAT_EQ(strips->mScroll, 0.f);
  strips->mScroll = 30.f;
  SetMembers(0);
  EXPECT_FLOAT_EQ(strips->mScroll, 0.f);
}

TEST_F(GroupStripsTest, StripsShowColourLampBarAndNumber)
{
  HeadlessEditor ed(dlg);
  GroupStripMember coloured = Member("Guest", -30.f, true);
  coloured.colour = StripColour{255, 10, 120, 200};
  coloured.hasColour = true;
  strips->mMembers = {Member("Host", 0.04f, false, true), coloured, Member("Desk", 12.f),
                      Member("Aux", -2.f)};
  strips->SetDirty(false);
  const auto calls = RecordDraw(ed, *strips);

  // The band: the default grey without a track colour.
  const auto bands = CallsOf(calls, "FillRoundRect4");
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(bands[0].color, IColor(255, 185, 185, 185));
  EXPECT_EQ(bands[1].color, IColor(255, 10, 120, 200));
  EXPECT_EQ(bands[1].rect, IRECT(111, 104, 186, 108));

  // Only the leader is lit, with its halo.
  const auto lamps = CallsOf(calls, "FillEllipse");
  ASSERT_EQ(lamps.size(), 5u);
  EXPECT_EQ(lamps[0].color, kUnlit);
  EXPECT_EQ(lamps[1].color, IColor(60, 10, 120, 200));
  EXPECT_EQ(lamps[1].rect, IRECT(141.5f, 134, 155.5f, 148));
  EXPECT_EQ(lamps[2].color, IColor(255, 10, 120, 200));
  EXPECT_EQ(lamps[2].rect, IRECT(143.5f, 136, 153.5f, 146));
  EXPECT_EQ(lamps[3].color, kUnlit);

  // Bars (meter column 156..322): none at about 0 dB; -30 dB dimmed down to the bottom in the
  // track colour; +12 dB full in the accent for a member without a colour.
  const float zeroY = 322.f - 166.f * 30.f / 42.f;
  std::vector<IDrawCall> bars;
  for (const IDrawCall& c : CallsOf(calls, "FillRect"))
    if (c.rect.H() > 2.f) bars.push_back(c);
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0].color, IColor(255, 4, 48, 80));
  EXPECT_NEAR(bars[0].rect.T, zeroY, 1e-3f);
  EXPECT_NEAR(bars[0].rect.B, 322.f, 1e-3f);
  EXPECT_EQ(bars[1].color, kStripAccent);
  EXPECT_NEAR(bars[1].rect.T, 156.f, 1e-3f);
  EXPECT_EQ(bars[1].rect.L, 192.f + 24.f + 2.f);

  std::vector<std::string> texts;
  for (const IDrawCall& c : CallsOf(calls, "DrawText"))
    texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Host", "0.0", "Guest",
                                             "\xE2\x88\x92"
                                             "30.0",
                                             "Desk", "+12.0", "Aux",
                                             "\xE2\x88\x92"
                                             "2.0"}));

  // The header note, when there is one, starts 91 units right of the left edge.
  strips->mHeader = "Alone in group A: is it running in another process?";
  strips->SetDirty(false);
  const auto header = CallsOf(RecordDraw(ed, *strips), "DrawText").back();
  EXPECT_EQ(header.text, strips->mHeader);
  EXPECT_EQ(header.rect, IRECT(121, 104, 512, 122));
  EXPECT_EQ(header.color, kHeaderColor);
}

TEST_F(GroupStripsTest, PixelsAtScaleOneAndTwo)
{
  GroupStripMember coloured = Member("Guest", -30.f, true);
  coloured.colour = StripColour{255, 10, 120, 200};
  coloured.hasColour = true;
  for (float scale : {1.f, 2.f})
  {
    SCOPED_TRACE(scale);
    HeadlessEditor ed(dlg);
    ed.UI().Resize(542, 428, scale, true);
    strips->mMembers = {Member("Host", 0.f, false, true), coloured};
    strips->SetDirty(false);
    ed.Frame();
    EXPECT_EQ(ed.Pixel(60, 105), IColor(255, 185, 185, 185));    // grey band
    EXPECT_EQ(ed.Pixel(148, 105), IColor(255, 10, 120, 200));    // coloured band
    EXPECT_EQ(ed.Pixel(148.5f, 141), IColor(255, 10, 120, 200)); // leader lamp
    EXPECT_EQ(ed.Pixel(148, 300), IColor(255, 4, 48, 80));       // cut, dimmed
    EXPECT_EQ(ed.Pixel(67, 300), kWell);                         // no bar at 0 dB
    EXPECT_EQ(ed.Pixel(300, 200), IColor(255, 0, 0, 0));         // right of the strips: nothing
  }
}

} // namespace
} // namespace km_controls_test
