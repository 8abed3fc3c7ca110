#pragma once
// The pill in the editor's header that reads "<version> AVAILABLE" while the update feed offers a
// newer version, and opens its page on the maker's site when clicked. It never fetches: it polls the
// instance's UpdateCheck, which the service worker keeps current. Its width follows its text, so it
// reports its rectangle, and the layout narrows the title to leave room. User-interface thread.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/igraphics/IControl.h"
#include "framework/igraphics/IGraphicsStructs.h"
#include "framework/igraphics/IPopupMenu.h"
#include "services/UpdateCheck.h"

namespace kestrovanmixer::editor
{

class UpdatePillControl : public iplug::igraphics::IControl
{
public:
  using RectChangedFunc = std::function<void(const iplug::igraphics::IRECT& pillRect)>;

  // check is not owned and must outlive the control; pillStyle also becomes the control's mText.
  UpdatePillControl(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IColor& pillColor,
                    const iplug::igraphics::IColor& hoverColor, const iplug::igraphics::IColor& textColor,
                    const iplug::igraphics::IText& pillStyle, kestrovanmixer::services::UpdateCheck* check,
                    RectChangedFunc onRectChanged);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  void SetText(const iplug::igraphics::IText& text) override;
  bool IsHit(float x, float y) const override;
  // Polls the checker's change counter; a change refreshes the pill.
  bool IsDirty() override;

  // Reads the offer and recomputes the label, the address and the pill's rectangle.
  void Refresh();

  // The settings menu's update section: "Check for updates" (checked while checks are on) and a
  // separator; item 0 switches checks off or on.
  void AddUpdateItems(iplug::igraphics::IPopupMenu& menu);
  void OnUpdateItem(int item);

  // All zero while there is no pill.
  const iplug::igraphics::IRECT& PillRect() const { return mPillRect; }
  const std::string& Label() const { return mLabel; }

private:
  iplug::igraphics::IColor mPillColor;
  iplug::igraphics::IColor mHoverColor;
  iplug::igraphics::IColor mTextColor;
  kestrovanmixer::services::UpdateCheck* mCheck;
  RectChangedFunc mOnRectChanged;
  std::int32_t mSeenChangeCount = -1;
  iplug::igraphics::IRECT mPillRect;
  std::string mLabel;
  // Only ever a page on the maker's site; empty otherwise.
  std::string mUrl;
  bool mHovered = false;
};

} // namespace kestrovanmixer::editor
