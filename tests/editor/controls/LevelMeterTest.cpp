// The input meter: target drags and typed targets as single host edits, meter records (short,
// non-finite, clipping), the measured level line and the band geometry, and rendered probes.

#include "editor/controls/LevelMeterControl.h"

#include <cmath>

#include "ControlsFixture.h"
#include "editor/controls/VoiceFloorHandle.h"

namespace controls_test
{
namespace
{
using namespace kestrovanmixer::editor;

const IRECT kMeterRect(14, 150, 94, 295);
const IRECT kWell(42, 150, 66, 270);

// The meter and the floor handle over it, as the layout attaches them.
struct InputMeter : EditorTest
{
  InputMeter() { OpenAt(1.f); }

  void OpenAt(float scale)
  {
    Open(
        [this](IGraphics& g)
        {
          meter = new LevelMeterControl(kMeterRect, kTarget, kAccent);
          g.AttachControl(meter, 2);
          handle = new VoiceFloorHandle(kMeterRect, kVoiceFloor, kWell, kAccent);
          g.AttachControl(handle, 9);
          handle->mAutoParamIdx = kAutoNoiseFloor;
        },
        scale);
  }

  void SendRecord(float peak, float average, int dataSize = 20, int chanOffset = 0)
  {
    iplug::ISenderData<1> record;
    record.ctrlTag = 2;
    record.chanOffset = chanOffset;
    record.vals[0] = {peak, average};
    dlg.SendControlMsgFromDelegate(2, iplug::kUpdateMessage, dataSize, &record);
  }

  void SendMeasured(float db, int dataSize = 4)
  {
    const float data[2] = {db, db};
    dlg.SendControlMsgFromDelegate(2, kMsgTagMeasuredLevel, dataSize, data);
  }

  static float Amplitude(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

  LevelMeterControl* meter = nullptr;
  VoiceFloorHandle* handle = nullptr;
};

TEST_F(InputMeter, TargetDragIsOneEditClampedToTheParameter)
{
  ed->Drag(38, 200, 38, 100);
  EXPECT_EQ(dlg.Count("begin", kTarget), 1);
  EXPECT_EQ(dlg.Count("end", kTarget), 1);
  EXPECT_GE(dlg.Count("send", kTarget), 2);
  EXPECT_EQ(dlg.EventsOf(kTarget).back(), "end 6");
  EXPECT_DOUBLE_EQ(dlg.Value(kTarget), -6.0);
  EXPECT_TRUE(dlg.EditsSound());
  EXPECT_FALSE(meter->mDraggingTarget);

  ed->Drag(50, 200, 50, 290);
  EXPECT_DOUBLE_EQ(dlg.Value(kTarget), -60.0);

  // The press sets the target from y: the middle of the track is -30 dB.
  ed->Click(60, 210);
  EXPECT_DOUBLE_EQ(dlg.Value(kTarget), -30.0);
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(InputMeter, PressesLeftOfTheZoneDoNothingAndRightOfTheWellBelongToTheHandle)
{
  ed->Click(30, 200);
  EXPECT_TRUE(dlg.events.empty());
  ed->Click(65, 200);
  EXPECT_EQ(dlg.Count("begin", kTarget), 1);
  EXPECT_EQ(dlg.Count("begin", kVoiceFloor), 0);
  dlg.events.clear();
  ed->Click(66, 200);
  EXPECT_EQ(dlg.Count("begin", kTarget), 0);
  EXPECT_EQ(dlg.Count("begin", kVoiceFloor), 1);
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(InputMeter, ClosingTheEditorMidDragClosesTheTargetEdit)
{
  ed->MouseDown(40, 200);
  ed->MouseMove(40, 190, IMouseMod(true));
  ASSERT_EQ(dlg.open, (std::vector<int>{kTarget}));
  ed->Close();
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(InputMeter, TypedTargetIsReadAsEveryTypedValue)
{
  struct Case
  {
    const char* typed;
    const char* sent; // null: nothing is sent; else the value on its step, as the host's text path
  };
  const Case cases[] = {{"-12.34", "send 6 -12.30"}, {"abc", nullptr},         {"5", "send 6 -6.00"},
                        {"-12,5", "send 6 -12.50"},  {"-1e1", "send 6 -6.00"}, {"nan", nullptr}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.typed);
    ed->DoubleClick(50, 280);
    ASSERT_EQ(ed->UI().GetControlInTextEntry(), meter);
    EXPECT_EQ(ed->UI().GetTextEntryRect(), IRECT(14, 270, 94, 295));
    dlg.events.clear();
    ed->EnterText(c.typed);
    if (c.sent)
      EXPECT_EQ(dlg.events, (std::vector<std::string>{"begin 6", c.sent, "end 6"}));
    else
      EXPECT_TRUE(dlg.events.empty());
  }
  EXPECT_TRUE(dlg.EditsSound());
}

TEST_F(InputMeter, RecordsTakeChannelZeroAndReadBadValuesAsSilence)
{
  SendRecord(Amplitude(-59.4), Amplitude(-30.0));
  EXPECT_NEAR(meter->GetLevelDb(), -59.4, 1e-3);
  EXPECT_NEAR(meter->GetValue(), 0.5, 1e-6);
  auto rec = RecordFrame(*ed);
  EXPECT_EQ(rec->Texts(), (std::vector<std::string>{"-59.4 dB"}));

  SendRecord(Amplitude(-59.5), Amplitude(-30.0));
  rec = RecordFrame(*ed);
  EXPECT_EQ(rec->Texts(), (std::vector<std::string>{"-inf"}));

  for (float bad : {NAN, INFINITY, -INFINITY, 0.f})
  {
    SCOPED_TRACE(bad);
    SendRecord(bad, bad);
    EXPECT_EQ(meter->GetLevelDb(), -60.f);
    EXPECT_EQ(meter->GetValue(), 0.0);
    rec = RecordFrame(*ed);
    EXPECT_EQ(rec->Texts(), (std::vector<std::string>{"-inf"}));
    EXPECT_TRUE(rec->Find("FillRect", meter->mPeakColor).empty());
    EXPECT_TRUE(rec->Find("FillRect", meter->mPeakClipColor).empty());
  }

  // A record for another channel leaves the meter alone; a short one reads as silence.
  SendRecord(1.f, 1.f);
  SendRecord(Amplitude(-10.0), Amplitude(-10.0), 20, 1);
  EXPECT_NEAR(meter->GetLevelDb(), 0.f, 1e-4);
  SendRecord(1.f, 1.f, 12);
  EXPECT_EQ(meter->GetLevelDb(), -60.f);

  // Message 8001 of the wrong size is not a measured level.
  SendMeasured(-20.f, 8);
  EXPECT_EQ(meter->mMeasuredDb, -96.f);
  SendMeasured(-20.f);
  EXPECT_EQ(meter->mMeasuredDb, -20.f);
}

TEST_F(InputMeter, PeakTickTurnsRedAtTheTopOfTheRange)
{
  SendRecord(1.f, 0.1f);
  auto rec = RecordFrame(*ed);
  const auto clip = rec->Find("FillRect", meter->mPeakClipColor);
  ASSERT_EQ(clip.size(), 1u);
  // 0.12 of the 24-unit track.
  EXPECT_NEAR(clip[0].rect.H(), 2.88f, 1e-4);
  EXPECT_EQ(clip[0].rect.L, 42.f);
  EXPECT_NEAR(clip[0].rect.MH(), 150.f, 1e-4);

  SendRecord(Amplitude(-0.1), 0.1f);
  rec = RecordFrame(*ed);
  EXPECT_TRUE(rec->Find("FillRect", meter->mPeakClipColor).empty());
  EXPECT_EQ(rec->Find("FillRect", meter->mPeakColor).size(), 1u);
}

TEST_F(InputMeter, TargetBandAndMeasuredLine)
{
  // Target -20 dB: the band spans -23..-17 dB of the track 42..66 by 150..270.
  EXPECT_EQ(meter->mTrackBounds.front(), kWell);
  const IRECT band = meter->GetTargetBand();
  EXPECT_NEAR(band.T, 184.f, 1e-4);
  EXPECT_NEAR(band.B, 196.f, 1e-4);

  struct Case
  {
    float measured;
    IColor color;
  };
  const IColor accent(255, kAccent.R, kAccent.G, kAccent.B);
  const Case cases[] = {{-17.f, accent},
                        {-23.f, accent},
                        {-16.99f, IColor(255, 235, 64, 52)},
                        {-23.01f, IColor(255, 232, 176, 63)}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.measured);
    SendMeasured(c.measured);
    auto rec = RecordFrame(*ed);
    const auto line = rec->Find("FillRect", c.color);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_NEAR(line[0].rect.H(), 3.84f, 1e-4);
    EXPECT_NEAR(line[0].rect.L, 42.f - 3.84f, 1e-4);
    // The level text takes the line's colour.
    ASSERT_EQ(rec->Find("DrawText", c.color).size(), 1u);
  }

  // No valid level: no line, and the text keeps its own colour.
  SendMeasured(-200.f);
  auto rec = RecordFrame(*ed);
  for (const Case& c : cases)
    EXPECT_TRUE(rec->Find("FillRect", c.color).empty());
  EXPECT_EQ(rec->Find("DrawText", meter->mLevelText.mFGColor).size(), 1u);

  // Band lines: 0.06 of the track, 0.09 while the target zone is hovered, which also names the target.
  auto lines = rec->Find("FillRect", meter->mBandLineColor);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].rect.H(), 1.44f, 1e-4);
  EXPECT_NEAR(lines[0].rect.L, 37.5f, 1e-4);
  EXPECT_NEAR(lines[0].rect.R, 70.5f, 1e-4);
  ed->MouseMove(40, 200);
  rec = RecordFrame(*ed);
  lines = rec->Find("FillRect", meter->mBandLineHoverColor);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].rect.H(), 2.16f, 1e-4);
  EXPECT_EQ(rec->Texts(), (std::vector<std::string>{"target -20.0"}));
}

TEST_F(InputMeter, RenderedLevelLineAndBandAtBothScales)
{
  for (float scale : {1.f, 2.f})
  {
    SCOPED_TRACE(scale);
    OpenAt(scale);
    SendMeasured(-20.f);
    ed->Frame();
    // The line in the accent colour across the track at -20 dB (y 190), reaching beyond it.
    EXPECT_TRUE(Near(ed->Pixel(54, 190), kAccent));
    EXPECT_TRUE(Near(ed->Pixel(40, 190), kAccent));
    // Inside the band away from the line: the translucent accent over black.
    EXPECT_TRUE(Near(ed->Pixel(54, 193), IColor(255, 0, 24, 34), 4));
    // Above the band: black.
    EXPECT_TRUE(Near(ed->Pixel(54, 170), IColor(255, 0, 0, 0)));
  }
}

} // namespace
} // namespace controls_test
