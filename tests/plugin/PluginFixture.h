#pragma once
// An instance of the plug-in class, released as the host would release it.

#include <cmath>
#include <memory>

#include "framework/iplug/IEditorView.h"
#include "plugin/KestrovanMixer.h"
#include "tests/plugin/KestrovanMixerProbe.h"

struct ReleasePlug
{
  void operator()(KestrovanMixer* plug) const { plug->release(); }
};
using PlugPtr = std::unique_ptr<KestrovanMixer, ReleasePlug>;

inline PlugPtr MakePlug()
{
  return PlugPtr(new KestrovanMixer(iplug::InstanceInfo{}));
}

// An editor of the product's logical size without window or controls, which keeps the size and
// scales it is given and reports its window size to the plug-in as an editor does: the plug-in's own
// editor rules (sizes, scales) at work without the editor library.
class BareEditor final : public iplug::IEditorView
{
public:
  explicit BareEditor(iplug::IEditorDelegate& dlg) : mDelegate(dlg) {}

  void* OpenWindow(void*) override { return nullptr; }
  bool Close() override { return true; }
  void RemoveAllControls() override {}
  void SetAllControlsDirty() override {}
  void SetControlValueFromDelegate(int, double) override {}
  void SendControlMsgFromDelegate(int, int, int, const void*) override {}
  void SetParameterValueFromDelegate(int, double) override {}

  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  float GetDrawScale() const override { return mDrawScale; }
  float GetPlatformWindowScale() const override { return mScreenScale; }
  int WindowWidth() const override
  {
    return static_cast<int>(std::lround(mWidth * mDrawScale * mScreenScale));
  }
  int WindowHeight() const override
  {
    return static_cast<int>(std::lround(mHeight * mDrawScale * mScreenScale));
  }
  void Resize(int w, int h, float scale, bool needsPlatformResize) override
  {
    mWidth = w;
    mHeight = h;
    mDrawScale = scale;
    mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), needsPlatformResize);
  }
  void SetScreenScale(float scale) override { mScreenScale = scale; }

  int FPS() const override { return 60; }
  int GetEventFd() const override { return -1; }
  void OnPlatformEvents() override {}
  void OnPlatformFrame() override {}
  bool OnPlatformKey(const iplug::IKeyPress&) override { return false; }

private:
  iplug::IEditorDelegate& mDelegate;
  int mWidth = 542;
  int mHeight = 428;
  float mDrawScale = 1.f;
  float mScreenScale = 1.f;
};

// Gives the instance the bare editor.
inline void GiveBareEditor(KestrovanMixer& plug)
{
  plug.mMakeGraphicsFunc = [&plug] { return new BareEditor(plug); };
}

// Opens the instance's editor without a window; null when it has none.
inline BareEditor* OpenBareEditor(KestrovanMixer& plug)
{
  return static_cast<BareEditor*>(plug.OpenEditor([](iplug::IEditorView&) { return true; }));
}
