// Pointer dispatch: hit order, capture, double clicks, the wheel, mouse-over, and the host edits
// around gestures, including controls removed or the editor closed in the middle of one.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace km_test
{
namespace
{

using Log = std::vector<std::string>;

struct DispatchTest : ::testing::Test
{
  TestDelegate dlg;
  Log log;
  ProbeControl* a = nullptr; // (10,10)-(110,60), bound to parameter 0
  ProbeControl* b = nullptr; // (60,30)-(160,90), on top of a, unbound

  void SetUp() override
  {
    dlg.layout = [this](IGraphics& g)
    {
      a = static_cast<ProbeControl*>(
          g.AttachControl(new ProbeControl(IRECT(10, 10, 110, 60), "a", log, 0), 1));
      b = static_cast<ProbeControl*>(g.AttachControl(new ProbeControl(IRECT(60, 30, 160, 90), "b", log), 2));
    };
  }
};

TEST_F(DispatchTest, TopMostVisibleMouseTakingControlGetsThePress)
{
  HeadlessEditor ed(dlg);
  ed.Click(80, 40); // overlap: b is attached later, so it is on top
  EXPECT_EQ(log, (Log{"b down", "b up"}));

  log.clear();
  b->Hide(true);
  ed.Click(80, 40);
  EXPECT_EQ(log, (Log{"a down", "a up"}));

  log.clear();
  b->Hide(false);
  b->mIgnoreMouse = true;
  ed.Click(80, 40);
  EXPECT_EQ(log, (Log{"a down", "a up"}));

  // A disabled control takes the press but does nothing with it; nothing below reacts.
  log.clear();
  b->mIgnoreMouse = false;
  b->SetDisabled(true);
  ed.Click(80, 40);
  EXPECT_TRUE(log.empty());
}

TEST_F(DispatchTest, PressedControlKeepsThePointerUntilRelease)
{
  HeadlessEditor ed(dlg);
  ed.Drag(20, 20, 150, 80, 3); // starts on a only, ends over b
  EXPECT_EQ(log, (Log{"a down", "a drag", "a drag", "a drag", "a up"}));
  EXPECT_NEAR(a->dragSum[0], 130.f, 1e-3f);
  EXPECT_NEAR(a->dragSum[1], 60.f, 1e-3f);
}

TEST_F(DispatchTest, EveryGestureOnABoundControlIsOneCompleteHostEdit)
{
  HeadlessEditor ed(dlg);
  a->onDrag = [this](float, float)
  {
    a->SetValue(a->GetValue() + 0.1);
    a->SetDirty(true);
  };
  ed.Drag(20, 20, 40, 20, 2);
  EXPECT_EQ(dlg.events, (Log{"begin 0", "send 0", "send 0", "end 0"}));

  // A wheel step and a double-click reset are complete edits of their own.
  dlg.events.clear();
  ed.Wheel(20, 20, 1.f);
  EXPECT_EQ(dlg.events, (Log{"begin 0", "send 0", "end 0"}));

  dlg.events.clear();
  ed.DoubleClick(20, 20);
  EXPECT_EQ(dlg.events, (Log{"begin 0", "end 0", "begin 0", "send 0", "end 0"}));
  EXPECT_DOUBLE_EQ(dlg.GetParam(0)->Value(), 0.0); // the default
  EXPECT_EQ(dlg.sendsOutsideEdit, 0);
  EXPECT_TRUE(dlg.EditsBalanced());

  // An unbound control opens no edit.
  dlg.events.clear();
  ed.Wheel(150, 80, 1.f);
  ed.Click(150, 80);
  EXPECT_TRUE(dlg.events.empty());
}

TEST_F(DispatchTest, DoubleClickNeedsTwoPressesCloseInTimeAndPlace)
{
  HeadlessEditor ed(dlg);
  ed.MouseDown(20, 20);
  ed.MouseUp(20, 20);
  ed.Advance(0.2);
  ed.MouseDown(21, 21);
  ed.MouseUp(21, 21);
  ed.Advance(0.2);
  ed.MouseDown(21, 21); // a third press starts again
  ed.MouseUp(21, 21);
  EXPECT_EQ(log, (Log{"a down", "a up", "a dbl", "a up", "a down", "a up"}));

  log.clear();
  ed.Advance(1.0);
  ed.MouseDown(20, 20);
  ed.MouseUp(20, 20);
  ed.Advance(0.5); // too late
  ed.MouseDown(20, 20);
  ed.MouseUp(20, 20);
  ed.Advance(0.1);
  ed.MouseDown(40, 20); // too far
  ed.MouseUp(40, 20);
  EXPECT_EQ(log, (Log{"a down", "a up", "a down", "a up", "a down", "a up"}));
}

TEST_F(DispatchTest, MouseOverFollowsThePointerAndLeaving)
{
  HeadlessEditor ed(dlg);
  ed.UI().EnableMouseOver(true);
  ed.MouseMove(20, 20);
  ed.MouseMove(25, 20);
  ed.MouseMove(150, 80);
  ed.MouseLeave();
  EXPECT_EQ(log, (Log{"a over", "a out", "b over", "b out"}));
  EXPECT_FALSE(b->mMouseIsOver);
}

TEST_F(DispatchTest, RemovingAllControlsDuringADragClosesItsEdit)
{
  HeadlessEditor ed(dlg);
  ed.MouseDown(20, 20);
  ASSERT_EQ(dlg.open, (std::vector<int>{0}));
  ed.UI().RemoveAllControls(); // as the idle tick's rebuild does
  EXPECT_TRUE(dlg.EditsBalanced());
  ed.MouseMove(30, 30, IMouseMod(true));
  ed.MouseUp(30, 30);
  EXPECT_EQ(log, (Log{"a down"}));
  EXPECT_EQ(ed.UI().NControls(), 0);
}

TEST_F(DispatchTest, RebuildingFromInsideAHandlerIsSafe)
{
  HeadlessEditor ed(dlg);
  a->onDown = [&]
  {
    // The handler's own control is deleted only once the handler has returned.
    ed.UI().RemoveAllControls();
    ed.UI().AttachControl(new ProbeControl(IRECT(0, 0, 50, 50), "c", log, 1));
    log.push_back("after rebuild");
  };
  ed.Drag(20, 20, 30, 30, 2);
  EXPECT_TRUE(dlg.EditsBalanced());
  EXPECT_EQ(log, (Log{"a down", "after rebuild"}));
  ed.Click(20, 20);
  EXPECT_EQ(log.back(), "c up");
  EXPECT_EQ(dlg.events.back(), "end 1");
}

TEST_F(DispatchTest, ClosingTheEditorDuringADragClosesItsEdit)
{
  HeadlessEditor ed(dlg);
  ed.MouseDown(20, 20);
  dlg.CloseWindow();
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_TRUE(dlg.EditsBalanced());
}

TEST_F(DispatchTest, ClosingTheEditorFromInsideAHandlerIsSafe)
{
  HeadlessEditor ed(dlg);
  a->onDown = [&] { dlg.CloseWindow(); };
  ed.MouseDown(20, 20);
  EXPECT_FALSE(ed.IsOpen());
  EXPECT_TRUE(dlg.EditsBalanced());
}

TEST_F(DispatchTest, DelegateValuesReachTheControlsWithoutEchoingToTheHost)
{
  HeadlessEditor ed(dlg);
  dlg.SendParameterValueFromDelegate(0, 5.0, false);
  EXPECT_DOUBLE_EQ(a->GetValue(), 0.75);
  dlg.SendControlValueFromDelegate(2, 0.4);
  EXPECT_DOUBLE_EQ(b->GetValue(), 0.4);
  dlg.SendControlValueFromDelegate(99, 0.4); // no such tag: nothing happens
  EXPECT_TRUE(dlg.events.empty());
}

} // namespace
} // namespace km_test
