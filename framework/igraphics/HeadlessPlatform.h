#pragma once
// The platform window of an editor opened without a window (tests, and the editor's own tests): it
// shows nothing and records what a window would have done (cursor, opened addresses, presented
// areas, keyboard focus).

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

  int mWidth = 0;
  int mHeight = 0;
  std::vector<IRECT> mPresented; // window pixels of the last frame shown
  ECursor mCursor = ECursor::ARROW;
  bool mCursorHidden = false;
  std::vector<std::string> mOpenedURLs;
  bool mHasKeyboardFocus = false;
};

} // namespace igraphics
} // namespace iplug
