#pragma once
// What the editor-view tests of both systems check once the view is open in a host window.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tools/host/EditorView.h"
#include "tools/host/FakeReaper.h"
#include "tools/host/Host.h"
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

// Opens the view in a host window, made by createParent at the size a DAW reads before attaching
// (sizeBeforeOpening), and waits until it has painted: until paintedColours, given the view's size,
// finds enough colours in the plug-in's window. Null, with the failure reported, when it does not
// open.
inline std::unique_ptr<kmhost::EditorView>
OpenPainted(kmhost::Instance& instance, Steinberg::ViewRect& sizeBeforeOpening,
            const std::function<uintptr_t(int width, int height)>& createParent,
            const std::function<int(int width, int height)>& paintedColours)
{
  ReadSizeBeforeOpening(instance, sizeBeforeOpening);
  if (::testing::Test::HasFatalFailure()) return nullptr;
  const uintptr_t parent = createParent(sizeBeforeOpening.getWidth(), sizeBeforeOpening.getHeight());
  if (::testing::Test::HasFatalFailure()) return nullptr;
  std::string error;
  auto view = kmhost::EditorView::Open(instance, parent, error);
  if (!view)
  {
    ADD_FAILURE() << error;
    return nullptr;
  }
  // Painted: most of the window is the editor's, not the host's background.
  const int width = view->Size().getWidth(), height = view->Size().getHeight();
  EXPECT_TRUE(view->PumpUntil([&] { return paintedColours(width, height) >= kPaintedColours; }))
      << paintedColours(width, height) << " colours painted";
  return view;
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

// The host's side of a view open in one of its windows, on either system. Positions are in window
// pixels, which are the editor's units at draw scale 1.
class HostWindow
{
public:
  virtual ~HostWindow() = default;
  // The user's input, delivered to the view's window by the host's loop.
  virtual void Click(int x, int y) = 0;
  virtual void Type(const std::string& lowerCaseLetters) = 0;
  virtual void PressEnter() = 0;
  // The colour the view shows at a point, 0xRRGGBB.
  virtual unsigned PixelAt(int x, int y) = 0;
  // One turn of the host's user-interface loop: the waiting events, then every due timer once. The
  // loop turns once per idle period.
  virtual void Turn() = 0;
  // Ticks so far of a timer of the host's own with the idle period.
  virtual int HostTimerTicks() const = 0;
};

// Colours may differ by a step or two between drawing back ends.
inline bool ColourNear(unsigned actual, unsigned expected)
{
  for (int shift : {0, 8, 16})
  {
    const int a = static_cast<int>((actual >> shift) & 0xFF),
              e = static_cast<int>((expected >> shift) & 0xFF);
    if (a - e > 4 || e - a > 4) return false;
  }
  return true;
}

// A preset menu and a message box of a mixer's editor, each left open for a while: every turn of
// the host's loop meanwhile returns and runs the host's own timer and another instance's idle tick
// exactly once (no loop of the plug-in's own runs inside a turn, however long the user takes),
// and the user's choice afterwards takes effect once. The other instance sits on a REAPER track,
// whose project it reads once per idle tick; presets go to the user data folder dataFolder.
// openWindow opens the mixer's editor in a window of the host's; null when it could not.
inline void ExpectDialogsLeaveTheHostsLoopRunning(
    kmhost::Host& host, const std::filesystem::path& dataFolder,
    const std::function<std::unique_ptr<HostWindow>(kmhost::Instance& mixer)>& openWindow)
{
  auto reaper = std::make_shared<kmhost::FakeReaper>();
  kmhost::ReaperTrack& otherTrack = reaper->AddTrack("Lectern");
  std::string error;
  const std::unique_ptr<kmhost::Instance> mixer = host.CreateInstance(error);
  ASSERT_TRUE(mixer) << error;
  const std::unique_ptr<kmhost::Instance> other = host.CreateInstance(error, {reaper, &otherTrack});
  ASSERT_TRUE(other) << error;
  const std::unique_ptr<HostWindow> window = openWindow(*mixer);
  ASSERT_TRUE(window);

  using Kind = kmhost::ComponentHandler::Kind;
  constexpr Steinberg::Vst::ParamID kWeight = 3;
  // The preset bar's name box and "Save as" button, and the first item of the menu below the box.
  constexpr int kNameBoxX = 142, kSaveAsX = 381, kBarY = 16, kFirstItemY = 40;
  // A point of the menu's panel, outside its text, and one of the message box's panel (at its
  // left, beside the text); neither holds that colour otherwise.
  constexpr int kMenuPanelX = 220, kBoxPanelX = 99, kBoxPanelY = 214;
  constexpr unsigned kDialogPanel = 0x242424;
  const std::filesystem::path presets = dataFolder / "Kestrovan-mixer" / "Presets";

  const auto turnUntil = [&](auto done)
  {
    for (int i = 0; i < 300 && !done(); ++i)
    {
      window->Turn();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  };
  const auto otherTicks = [&]
  { return otherTrack.Calls().Count(kmhost::kGetSetMediaTrackInfo, "P_PROJECT"); };
  // Turns of the loop while a dialog is open, each of which runs every timer once.
  const auto turnsWhileOpen = [&]
  {
    for (int i = 0; i < 10; ++i)
    {
      const int hostBefore = window->HostTimerTicks(), otherBefore = otherTicks();
      window->Turn();
      EXPECT_EQ(window->HostTimerTicks() - hostBefore, 1) << "turn " << i;
      EXPECT_EQ(otherTicks() - otherBefore, 1) << "turn " << i;
    }
  };
  // The user's clicks lie further apart than a double click's; the host's loop runs meanwhile.
  const auto pause = [&]
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    turnUntil([&] { return std::chrono::steady_clock::now() >= end; });
  };
  const auto saveAs = [&](const std::string& name)
  {
    pause();
    window->Click(kSaveAsX, kBarY);
    window->Type(name);
    window->PressEnter();
  };
  // A preset file's text; empty while there is none.
  const auto fileOf = [&](const char* name)
  {
    std::ifstream file(presets / (std::string(name) + ".qvpreset"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };

  // Two presets, saved through the editor's text entry: "stage" is current.
  saveAs("desk");
  ASSERT_TRUE(turnUntil([&] { return !fileOf("desk").empty(); }));
  saveAs("stage");
  ASSERT_TRUE(turnUntil([&] { return !fileOf("stage").empty(); }));

  // The menu: the user takes a while, then loads "desk", whose weight is 0 dB.
  ASSERT_EQ(mixer->SetParamNormalized(kWeight, 0.75), Steinberg::kResultOk);
  mixer->Handler().Clear();
  pause();
  window->Click(kNameBoxX, kBarY);
  ASSERT_TRUE(turnUntil([&] { return ColourNear(window->PixelAt(kMenuPanelX, kFirstItemY), kDialogPanel); }))
      << "the preset menu did not open";
  turnsWhileOpen();
  EXPECT_EQ(mixer->Handler().Count(Kind::kPerform, kWeight), 0);
  window->Click(kNameBoxX, kFirstItemY);
  EXPECT_TRUE(turnUntil([&] { return mixer->ParamNormalized(kWeight) == 0.5; }));
  for (int i = 0; i < 5; ++i)
    window->Turn();
  EXPECT_EQ(mixer->Handler().Count(Kind::kPerform, kWeight), 1);
  EXPECT_FALSE(ColourNear(window->PixelAt(kMenuPanelX, kFirstItemY), kDialogPanel));

  // The message box: "Save as" onto "stage", not the current preset, asks first at the next idle
  // tick; the user takes a while, then answers Yes with Enter.
  ASSERT_EQ(mixer->SetParamNormalized(kWeight, 0.75), Steinberg::kResultOk);
  const std::string stageBefore = fileOf("stage");
  saveAs("stage");
  ASSERT_TRUE(turnUntil([&] { return ColourNear(window->PixelAt(kBoxPanelX, kBoxPanelY), kDialogPanel); }))
      << "the question did not open";
  turnsWhileOpen();
  EXPECT_EQ(fileOf("stage"), stageBefore);
  window->PressEnter();
  EXPECT_TRUE(turnUntil([&] { return fileOf("stage") != stageBefore; }));
  EXPECT_FALSE(ColourNear(window->PixelAt(kBoxPanelX, kBoxPanelY), kDialogPanel));
}

} // namespace editorview
