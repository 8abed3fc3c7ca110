#pragma once
// What the editor-view tests of both systems check once the view is open in a host window.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "tools/host/EditorView.h"
#include "tools/host/Instance.h"

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

namespace editorview
{

// The Bypass pill's centre at draw scale 1.
constexpr int kBypassX = (418 + 514) / 2;
constexpr int kBypassY = (43 + 73) / 2;
// A painted editor shows text, meters and controls: far more colours than a blank window.
constexpr int kPaintedColours = 8;

// The size a host reads from a view before it has a window to give; it must hold the Bypass pill.
inline void ReadSizeBeforeOpening(kmhost::Instance& instance, Steinberg::ViewRect& size)
{
  using namespace Steinberg;
  IPtr<IPlugView> probe = owned(instance.Controller()->createView(Vst::ViewType::kEditor));
  ASSERT_TRUE(probe);
  ASSERT_EQ(probe->getSize(&size), kResultOk);
  ASSERT_GT(size.getWidth(), kBypassX);
  ASSERT_GT(size.getHeight(), kBypassY);
}

// After one click on the Bypass pill: exactly one complete edit of the bypass, and no other.
inline void ExpectOneBypassEdit(kmhost::EditorView& view, kmhost::Instance& instance)
{
  using Kind = kmhost::ComponentHandler::Kind;
  EXPECT_TRUE(view.PumpUntil([&] { return instance.Handler().Count(Kind::kEnd, 0) > 0; }));
  // A few more turns, for any edit that should not come.
  for (int i = 0; i < 10; ++i)
  {
    view.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(instance.Handler().Count(Kind::kBegin, 0), 1);
  EXPECT_EQ(instance.Handler().Count(Kind::kPerform, 0), 1);
  EXPECT_EQ(instance.Handler().Count(Kind::kEnd, 0), 1);
  EXPECT_EQ(instance.ParamNormalized(0), 1.0);
}

} // namespace editorview
