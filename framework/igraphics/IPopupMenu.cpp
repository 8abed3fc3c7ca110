/*
 * Builds and queries popup menu trees. Items are held as unique pointers in insertion order, and
 * each item owns its submenu, so destroying a menu frees the whole tree. The chosen index is per
 * menu: it is set on the menu holding the choice and cleared recursively by ResetChoice before the
 * menu is shown again.
 */
#include "framework/igraphics/IPopupMenu.h"

namespace iplug
{
namespace igraphics
{

IPopupMenu::Item::Item(const char* text, int flags, int tag)
    : mText(text ? text : ""), mFlags(flags), mTag(tag)
{
}

IPopupMenu::Item::Item(const char* text, IPopupMenu* pSubMenu, int tag)
    : mText(text ? text : ""), mTag(tag), mSubmenu(pSubMenu)
{
}

IPopupMenu::IPopupMenu(const char* rootTitle, int prefix, bool multicheck)
    : mRootTitle(rootTitle ? rootTitle : ""), mPrefix(prefix), mMultiCheck(multicheck)
{
}

IPopupMenu::Item* IPopupMenu::AddItem(Item* pItem, int index)
{
  // A null item is rejected with nullptr. Once past this point the menu owns pItem, so the caller
  // must not delete it.
  if (!pItem) return nullptr;
  std::unique_ptr<Item> owned(pItem);
  // Any index outside 0..NItems()-1 appends. For example, with 3 items, index 5 and index -1 both
  // add a fourth item at the end, while index 0 inserts in front.
  if (index < 0 || index >= NItems())
    mItems.push_back(std::move(owned));
  else
    mItems.insert(mItems.begin() + index, std::move(owned));
  return pItem;
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int index, int itemFlags)
{
  return AddItem(new Item(text, itemFlags), index);
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, IPopupMenu* pSubMenu, int tag)
{
  // Submenu items ignore any index and are always appended, with no flags.
  return AddItem(new Item(text, pSubMenu, tag));
}

IPopupMenu::Item* IPopupMenu::AddSeparator(int index)
{
  return AddItem(new Item("", Item::kSeparator), index);
}

IPopupMenu::Item* IPopupMenu::GetItem(int index)
{
  // Out-of-range or negative indices, including the -1 "no choice" index, give nullptr. This is
  // why GetChosenItem is null when nothing was chosen.
  return index >= 0 && index < NItems() ? mItems[static_cast<size_t>(index)].get() : nullptr;
}

const IPopupMenu::Item* IPopupMenu::GetItem(int index) const
{
  return index >= 0 && index < NItems() ? mItems[static_cast<size_t>(index)].get() : nullptr;
}

const char* IPopupMenu::GetItemText(int index) const
{
  const Item* item = GetItem(index);
  return item ? item->GetText() : "";
}

void IPopupMenu::Clear(bool resetEverything)
{
  mItems.clear();
  // Clear(false) keeps the chosen index, which may now exceed NItems(). GetItem's bounds check
  // then makes GetChosenItem return null.
  if (resetEverything)
  {
    mRootTitle.clear();
    mPrefix = 0;
    mChosenItemIdx = -1;
  }
}

void IPopupMenu::ResetChoice()
{
  mChosenItemIdx = -1;
  // Recurses through every submenu, so a choice made deep in the tree is cleared too.
  for (auto& item : mItems)
    if (item->GetSubmenu()) item->GetSubmenu()->ResetChoice();
}

} // namespace igraphics
} // namespace iplug
