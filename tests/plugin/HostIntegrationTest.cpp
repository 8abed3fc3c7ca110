// The plug-in's host integration seen from inside: the track label and the DAW colour it derives from
// REAPER or the channel context, and the adoption of the group's agreed settings.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tests/plugin/PluginFixture.h"
#include "tools/host/AttributeList.h"
#include "tools/host/ComponentHandler.h"
#include "tools/host/HostContext.h"
#include "tools/host/ParameterChanges.h"
#include "tools/host/Utf16.h"

namespace
{

using namespace Steinberg;
using kmhost::FakeReaper;
using kmhost::ReaperTrack;

// A plug-in initialised by a host context of its own; when it plays REAPER, the context answers
// REAPER's interface without the function withheld names, and the test places the instance on a track.
// No idle tick fires behind the test's back: on Linux the context offers a run loop that nobody runs,
// and on Windows nobody pumps the messages of the test's thread.
struct HostedPlug
{
  explicit HostedPlug(bool playsReaper = false, std::string_view withheld = {})
      : reaper(playsReaper ? std::make_shared<FakeReaper>() : nullptr),
#if defined(__linux__)
        context(kmhost::MakeHostObject<kmhost::HostContext>("unit", kmhost::MakeHostObject<kmhost::RunLoop>(),
                                                            reaper, nullptr))
#else
        context(kmhost::MakeHostObject<kmhost::HostContext>("unit", reaper, nullptr))
#endif
  {
    if (reaper && !withheld.empty()) reaper->Withhold(withheld);
    EXPECT_EQ(plug->initialize(context->Unknown()), kResultOk);
  }
  ~HostedPlug()
  {
    plug->terminate();
  }

  // The channel context as a plain host sends it; a field left empty is not sent.
  void SetChannel(std::optional<std::string> name, int index, std::optional<uint32_t> colour)
  {
    auto list = kmhost::MakeHostObject<kmhost::AttributeList>();
    if (name) list->setString(Vst::ChannelContext::kChannelNameKey, kmhost::ToUtf16(*name).c_str());
    list->setInt(Vst::ChannelContext::kChannelIndexKey, index);
    if (colour) list->setInt(Vst::ChannelContext::kChannelColorKey, *colour);
    EXPECT_EQ(plug->setChannelContextInfos(list), kResultOk);
  }

  std::string Label() const
  {
    iplug::WDL_String label;
    plug->GetHostTrackLabel(label);
    return label.Get();
  }

  std::shared_ptr<FakeReaper> reaper;
  IPtr<kmhost::HostContext> context;
  PlugPtr plug = MakePlug();
};

TEST(HostIntegration, TrackLabelComesFromReaperElseTheChannelContext)
{
  struct Case
  {
    const char* what;
    bool reaper, track;
    std::string name;
    bool nameReadFails;
    std::string_view withheld;
    std::optional<std::string> channelName;
    std::string expected;
  };
  const Case cases[] = {
      {"REAPER's name and number win", true, true, "Lectern", false, {}, "Desk", "#3: Lectern"},
      {"an empty REAPER name gives the number", true, true, "", false, {}, "Desk", "#3"},
      {"a failed name read", true, true, "Lectern", true, {}, "Desk", "#7: Desk"},
      {"no track", true, false, "", false, {}, "Desk", "#7: Desk"},
      {"no name function", true, true, "Lectern", false, kmhost::kGetSetMediaTrackInfo_String, "Desk",
       "#7: Desk"},
      {"no number function", true, true, "Lectern", false, kmhost::kGetMediaTrackInfo_Value, "Desk",
       "#7: Desk"},
      {"a failed read and no channel name", true, true, "Lectern", true, {}, std::nullopt, ""},
      {"a plain host's channel", false, false, "", false, {}, "Desk", "#7: Desk"},
      {"a plain host's empty channel name", false, false, "", false, {}, "", ""},
      {"a plain host without a channel context", false, false, "", false, {}, std::nullopt, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    HostedPlug hosted(c.reaper, c.withheld);
    if (c.reaper)
    {
      hosted.reaper->AddTrack();
      hosted.reaper->AddTrack();
      ReaperTrack& track = hosted.reaper->AddTrack(c.name);
      track.SetNameReadFails(c.nameReadFails);
      if (c.track) hosted.context->SetTrack(&track);
    }
    if (c.channelName) hosted.SetChannel(c.channelName, 7, std::nullopt);
    EXPECT_EQ(hosted.Label(), c.expected);
    hosted.plug->OnIdle();
    EXPECT_STREQ(Inside(*hosted.plug).mTrackLabel.Get(), c.expected.c_str());
  }
}

TEST(HostIntegration, LongReaperNameIsReadWholeAndCut)
{
  // REAPER's name read takes no buffer size and writes the whole name: a buffer too small for it
  // shows up under AddressSanitizer.
  HostedPlug hosted(true);
  ReaperTrack& track = hosted.reaper->AddTrack(std::string(600, 'n'));
  track.SetNumber(12);
  hosted.context->SetTrack(&track);
  const std::string label = hosted.Label();
  EXPECT_LE(label.size(), 560u);
  EXPECT_GE(label.size(), 512u);
  EXPECT_EQ(label, ("#12: " + std::string(600, 'n')).substr(0, label.size()));
}

TEST(HostIntegration, DawColourFromReaperElseAChannelColourWithAlpha)
{
  struct Case
  {
    const char* what;
    bool reaper;
    int customColor;
    std::string_view withheld;
    std::optional<uint32_t> channelColour;
    int accent;
    int32_t expected;
  };
  constexpr int kTeal = kmhost::kCustomColorFlag | kmhost::NativeColor(0x12, 0x34, 0x56);
  const Case cases[] = {
      {"REAPER's track colour", true, kTeal, {}, 0xFF999999u, 5, 0x123456},
      {"a REAPER colour without its flag", true, kmhost::NativeColor(1, 2, 3), {}, 0xFF102030u, 5, 0x102030},
      {"no ColorFromNative", true, kTeal, kmhost::kColorFromNative, 0x80AABBCCu, 5, 0xAABBCC},
      {"a plain host's channel colour", false, 0, {}, 0xFF102030u, 5, 0x102030},
      {"a channel colour with a zero top byte", false, 0, {}, 0x00102030u, 5, -1},
      {"a channel colour of zero", false, 0, {}, 0u, 5, -1},
      {"no channel colour", false, 0, {}, std::nullopt, 5, -1},
      {"another accent choice", true, kTeal, {}, 0xFF102030u, 2, -1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    HostedPlug hosted(c.reaper, c.withheld);
    if (c.reaper)
    {
      ReaperTrack& track = hosted.reaper->AddTrack("Lectern");
      track.SetCustomColor(c.customColor);
      hosted.context->SetTrack(&track);
    }
    if (c.channelColour) hosted.SetChannel("Desk", 7, c.channelColour);
    Inside(*hosted.plug).mAccentIndex = c.accent;
    hosted.plug->OnIdle();
    EXPECT_EQ(Inside(*hosted.plug).mHostColor, c.expected);
  }
}

TEST(HostIntegration, TheGroupsAgreementIsTakenOverOnceThreeBlocksFoundIt)
{
  using Settings = kestrovanmixer::plugin::LinkedSettings::Settings;
  struct Case
  {
    const char* what;
    Settings agreed;
    int edits;
    uint64_t revisionAfter;
    double rangeAfter;
  };
  const Case cases[] = {
      {"a newer Range", {5, {15.f, 0.f, -20.f}}, 3, 5, 15.0},
      {"a newer revision within 0.001 of the values", {5, {10.0005f, 0.f, -20.f}}, 0, 5, 10.0},
      {"the own revision with the own values", {3, {10.f, 0.f, -20.f}}, 0, 3, 10.0},
      {"the own revision with another member's values: a tie lost", {3, {15.f, 0.f, -20.f}}, 3, 3, 15.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    HostedPlug hosted;
    auto handler = kmhost::MakeHostObject<kmhost::ComponentHandler>();
    hosted.plug->setComponentHandler(handler);
    Inside(*hosted.plug).mSettingsRevision = 3;
    auto& linked = Inside(*hosted.plug).mLinkedSettings;
    linked.Publish(c.agreed);
    linked.Publish(c.agreed);
    hosted.plug->OnIdle(); // two blocks found it
    EXPECT_TRUE(handler->Events().empty());
    linked.Publish(c.agreed);
    hosted.plug->OnIdle(); // and the next one too
    EXPECT_EQ(static_cast<int>(handler->Events().size()), c.edits);
    EXPECT_EQ(handler->Count(kmhost::ComponentHandler::Kind::kPerform, kParamRange), c.edits / 3);
    EXPECT_EQ(Inside(*hosted.plug).mSettingsRevision.load(), c.revisionAfter);
    EXPECT_DOUBLE_EQ(hosted.plug->GetParam(kParamRange)->Value(), c.rangeAfter);
    linked.Publish(c.agreed);
    hosted.plug->OnIdle(); // taken over once
    EXPECT_EQ(static_cast<int>(handler->Events().size()), c.edits);
  }

  // Agreements that each stood for two blocks only (changes of two members meeting) and one that meets
  // a local change on its way to the group are not taken over.
  HostedPlug hosted;
  auto handler = kmhost::MakeHostObject<kmhost::ComponentHandler>();
  hosted.plug->setComponentHandler(handler);
  auto& linked = Inside(*hosted.plug).mLinkedSettings;
  for (float range : {21.f, 9.f, 21.f, 9.f})
    for (int block = 0; block < 2; ++block)
    {
      linked.Publish({1, {range, 0.f, -20.f}});
      hosted.plug->OnIdle();
    }
  EXPECT_TRUE(handler->Events().empty());
  hosted.plug->GetParam(kParamRide)->Set(4.0);
  hosted.plug->OnParamChange(kParamRide, iplug::kUI, -1);
  linked.Publish({1, {9.f, 0.f, -20.f}});
  hosted.plug->OnIdle();
  EXPECT_TRUE(handler->Events().empty());
  EXPECT_DOUBLE_EQ(hosted.plug->GetParam(kParamRide)->Value(), 4.0);
}

// A take-over made off the host's thread goes out in the output changes of a process call by the value
// the parameter holds when it goes: a host's value that landed in the parameter meanwhile is what the
// host hears, not the take-over it overtook.
TEST(HostIntegration, AReportTellsTheHostWhatTheParameterHoldsWhenItGoesOut)
{
  HostedPlug hosted;
  KestrovanMixer& plug = *hosted.plug;
  iplug::IParam& range = *plug.GetParam(kParamRange);
  range.Set(20.0);
  plug.ReportParamToHost(kParamRange);
  plug.OnHostParamChange(kParamRange, 15.0, 0);
  auto output = kmhost::MakeHostObject<kmhost::ParameterChanges>(4, 4);
  Vst::ProcessData data;
  data.outputParameterChanges = output;
  ASSERT_EQ(plug.process(data), kResultOk);
  kmhost::ParamValueQueue* reported = output->Find(kParamRange);
  ASSERT_NE(reported, nullptr);
  int32 offset = 0;
  Vst::ParamValue value = 0.0;
  ASSERT_EQ(reported->getPoint(reported->getPointCount() - 1, offset, value), kResultOk);
  EXPECT_DOUBLE_EQ(range.FromNormalized(value), 15.0);
}

} // namespace
