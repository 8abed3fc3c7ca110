// The plug-in's side of the settings menu: the accent colour, with "DAW color" following the host's
// colour, and the editor scale held by the size rules.

#include <gtest/gtest.h>

#include <optional>

#include "plugin/AccentColors.h"
#include "tests/plugin/PluginFixture.h"
#include "tools/host/AttributeList.h"

namespace
{

using kestrovanmixer::plugin::AccentArgb;
using kestrovanmixer::plugin::AccentColor;
using kestrovanmixer::plugin::kAccentColors;

// Returned for indices outside the table and for host colours that give none: black, zero alpha or
// no colour at all.
const AccentArgb kFallback{255, 21, 232, 121};

void SetChannelColour(KestrovanMixer& plug, uint32_t argb)
{
  auto list = kmhost::MakeHostObject<kmhost::AttributeList>();
  list->setInt(Steinberg::Vst::ChannelContext::kChannelColorKey, argb);
  EXPECT_EQ(plug.setChannelContextInfos(list), Steinberg::kResultOk);
}

TEST(AccentColour, FixedRowsAndIndicesOutsideTheTable)
{
  PlugPtr plug = MakePlug();
  // Indices 0 to 4 are fixed table rows; index 5 follows the host's colour and is tested below.
  for (int i = 0; i < 5; ++i)
  {
    Inside(*plug).mAccentIndex = i;
    const AccentColor& row = kAccentColors[i];
    EXPECT_EQ(plug->GetAccentColor(255), (AccentArgb{255, row.red, row.green, row.blue})) << row.name;
  }
  // The index is still 4 from the loop; only the alpha comes from the caller.
  EXPECT_EQ(plug->GetAccentColor(90), (AccentArgb{90, 134, 0, 255})) << "the caller's alpha";
  for (int index : {6, -1, 1000})
  {
    Inside(*plug).mAccentIndex = index;
    EXPECT_EQ(plug->GetAccentColor(255), kFallback) << index;
  }
}

TEST(AccentColour, ChoosingAnotherColourFlagsARebuildAndStrayIndicesStoreGreen)
{
  PlugPtr plug = MakePlug();
  EXPECT_EQ(plug->GetAccentIndex(), 5);
  plug->SetAccentIndex(5);
  // exchange reads and clears the flag, so each check sees only the call just before it.
  EXPECT_FALSE(Inside(*plug).mAccentChanged.exchange(false)) << "the current colour again";
  plug->SetAccentIndex(1);
  EXPECT_TRUE(Inside(*plug).mAccentChanged.exchange(false));
  EXPECT_EQ(plug->GetAccentIndex(), 1);
  // Any index outside 0 to 5 stores 0, the first row.
  for (int index : {7, -1})
  {
    plug->SetAccentIndex(index);
    EXPECT_EQ(plug->GetAccentIndex(), 0) << index;
  }
  EXPECT_TRUE(Inside(*plug).mAccentChanged.exchange(false));
  plug->SetAccentIndex(0);
  // Choosing 0 again is no change, so no rebuild is flagged.
  EXPECT_FALSE(Inside(*plug).mAccentChanged.load());
}

TEST(AccentColour, DawColourHoldsTheHostColourInAReadableBrightness)
{
  struct Case
  {
    std::optional<uint32_t> channel;
    AccentArgb expected;
  };
  // A near-black 10,10,10 is raised to 47 grey, white is held at 200, and mid-range colours pass
  // unchanged.
  const Case cases[] = {
      {0xFF0A0A0Au, AccentArgb{255, 47, 47, 47}},  {0xFFFFFFFFu, AccentArgb{255, 200, 200, 200}},
      {0xFFC80000u, AccentArgb{255, 221, 0, 0}},   {0xFF0000FFu, AccentArgb{255, 0, 0, 255}},
      {0xFF804020u, AccentArgb{255, 128, 64, 32}}, {0xFF000000u, kFallback},
      {0x00804020u, kFallback /* no alpha */},     {std::nullopt, kFallback},
  };
  for (const Case& c : cases)
  {
    // The case without a channel colour traces as 0.
    SCOPED_TRACE(c.channel ? *c.channel : 0u);
    PlugPtr plug = MakePlug();
    if (c.channel) SetChannelColour(*plug, *c.channel);
    EXPECT_EQ(plug->GetAccentColor(255), c.expected);
  }
}

TEST(EditorScale, MenuScalesGoThroughTheSizeRules)
{
  struct Case
  {
    float asked;
    float drawScale;
    float windowScale;
  };
  // The window scale reads the whole window pixels back: 406.5 wide shows as 406.
  const Case cases[] = {
      {0.75f, 0.75f, 406.f / 542.f},
      {1.f, 1.f, 1.f},
      {1.25f, 1.25f, 677.f / 542.f}, // 678 by 535 stays: within one pixel of the aspect ratio
      {2.f, 2.f, 2.f},
      {0.5f, 0.75f, 406.f / 542.f}, // held at 407 by 321
      {3.f, 2.f, 2.f},              // held at 1084 by 856
  };
  PlugPtr plug = MakePlug();
  GiveBareEditor(*plug);
  const BareEditor* ui = OpenBareEditor(*plug);
  ASSERT_NE(ui, nullptr);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.asked);
    // Asked scales outside 0.75 to 2 are clamped: 0.5 gives 0.75 and 3 gives 2.
    plug->SetWindowScale(c.asked);
    // Only the draw scale changes; the editor's logical size stays 542 by 428.
    EXPECT_EQ(ui->Width(), 542);
    EXPECT_EQ(ui->Height(), 428);
    EXPECT_FLOAT_EQ(ui->GetDrawScale(), c.drawScale);
    // The window scale is a ratio of whole pixels, so it is compared within a tolerance.
    EXPECT_NEAR(plug->GetWindowScale(), c.windowScale, 1e-6f);
  }
  plug->CloseWindow();
}

TEST(EditorScale, ClosedEditorIsNotResizedAndReportsItsStoredSize)
{
  PlugPtr plug = MakePlug();
  GiveBareEditor(*plug);
  plug->mEditorWidth = 813;
  plug->mEditorHeight = 642;
  // With the editor closed, the stored size is not touched.
  plug->SetEditorScale(2.f);
  EXPECT_EQ(plug->mEditorWidth, 813);
  EXPECT_EQ(plug->mEditorHeight, 642);
  // Derived from the stored width: 813 / 542 = 1.5.
  EXPECT_FLOAT_EQ(plug->GetWindowScale(), 1.5f);
  Inside(*plug).mScreenScale = 1.5f;
  // A screen scale of 1.5 divides it out: 813 / (542 * 1.5) = 1.
  EXPECT_FLOAT_EQ(plug->GetWindowScale(), 1.f);
  plug->mEditorWidth = 0;
  // A stored width of 0 reports 1 rather than 0.
  EXPECT_FLOAT_EQ(plug->GetWindowScale(), 1.f);
}

} // namespace
