#pragma once
// The platform window of an editor opened without a window (tests, and the editor's own tests): it
// shows nothing, records what a window would have done (cursor, opened addresses, presented
// areas), and runs a modal dialog by calling a script that answers it. Without a script a modal
// dialog is dismissed at once, so no test can hang on one.

#include <functional>
#include <string>
#include <vector>

#include "framework/igraphics/IPlatformWindow.h"

namespace iplug
{
namespace igraphics
{

class HeadlessPlatform : public IPlatformWindow
{
public:
  void* GetHandle() const override { return nullptr; }
  void SetSize(int width, int height) override
  {
    mWidth = width;
    mHeight = height;
  }
  void Present(const IRECT* pRects, int nRects) override { mPresented.assign(pRects, pRects + nRects); }
  void SetCursor(ECursor cursor, bool hidden) override
  {
    mCursor = cursor;
    mCursorHidden = hidden;
  }
  bool OpenURL(const char* url) override
  {
    mOpenedURLs.emplace_back(url);
    return true;
  }
  void RequestKeyboardFocus() override { mHasKeyboardFocus = true; }
  void ReleaseKeyboardFocus() override { mHasKeyboardFocus = false; }
  void RunModal(const std::function<bool()>&) override
  {
    ++mModalRuns;
    if (mModalScript) mModalScript();
  }

  // Runs inside every modal dialog, while it is open.
  std::function<void()> mModalScript;

  int mWidth = 0;
  int mHeight = 0;
  std::vector<IRECT> mPresented; // window pixels of the last frame shown
  ECursor mCursor = ECursor::ARROW;
  bool mCursorHidden = false;
  std::vector<std::string> mOpenedURLs;
  bool mHasKeyboardFocus = false;
  int mModalRuns = 0;
};

} // namespace igraphics
} // namespace iplug
