#pragma once
// A popup menu: a list of items, each with a text, flags, a tag and optionally a submenu. The menu
// owns its items and each item its submenu. After IGraphics::CreatePopupMenu the menu that holds the
// chosen item has its chosen index set (see GetChosenItemIdx).

#include <memory>
#include <string>
#include <vector>

namespace iplug
{
namespace igraphics
{

class IPopupMenu
{
public:
  class Item
  {
  public:
    enum Flags
    {
      kNoFlags = 0,
      kDisabled = 1 << 0,
      kTitle = 1 << 1,
      kChecked = 1 << 2,
      kSeparator = 1 << 3
    };

    Item(const char* text, int flags = kNoFlags, int tag = -1);
    // Takes the submenu over.
    Item(const char* text, IPopupMenu* pSubMenu, int tag = -1);

    const char* GetText() const { return mText.c_str(); }
    void SetText(const char* text) { mText = text ? text : ""; }
    int GetFlags() const { return mFlags; }
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    bool GetEnabled() const { return !(mFlags & kDisabled); }
    bool GetChecked() const { return (mFlags & kChecked) != 0; }
    bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
    bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
    // Only items that are neither separators, titles nor disabled can be chosen.
    bool GetIsChoosable() const { return !(mFlags & (kDisabled | kSeparator | kTitle)) && !mSubmenu; }
    void SetEnabled(bool on) { SetFlag(kDisabled, !on); }
    void SetChecked(bool on) { SetFlag(kChecked, on); }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }

  private:
    void SetFlag(int flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }

    std::string mText;
    int mFlags = kNoFlags;
    int mTag = -1;
    std::unique_ptr<IPopupMenu> mSubmenu;
  };

  explicit IPopupMenu(const char* rootTitle = "", int prefix = 0, bool multicheck = false);
  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  // Appends and takes ownership; returns the item.
  Item* AddItem(Item* pItem, int index = -1);
  Item* AddItem(const char* text, int index = -1, int itemFlags = Item::kNoFlags);
  // Appends an item that opens pSubMenu (taken over).
  Item* AddItem(const char* text, IPopupMenu* pSubMenu, int tag = -1);
  Item* AddSeparator(int index = -1);

  int NItems() const { return static_cast<int>(mItems.size()); }
  Item* GetItem(int index);
  const Item* GetItem(int index) const;
  const char* GetItemText(int index) const;
  const char* GetRootTitle() const { return mRootTitle.c_str(); }

  // Removes every item; with resetEverything also the title and the chosen index.
  void Clear(bool resetEverything = true);

  // The index of the chosen item in this menu, -1 when none.
  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }
  Item* GetChosenItem() { return GetItem(mChosenItemIdx); }
  bool GetMultiCheck() const { return mMultiCheck; }
  int GetPrefix() const { return mPrefix; }

  // Clears the chosen index of this menu and every submenu (before it is shown again).
  void ResetChoice();

private:
  std::string mRootTitle;
  int mPrefix = 0;
  bool mMultiCheck = false;
  int mChosenItemIdx = -1;
  std::vector<std::unique_ptr<Item>> mItems;
};

} // namespace igraphics
} // namespace iplug
