// The item list shared by list boxes and combo boxes: texts with 32-bit item data and a selected
// mark, sorted insertion and the two searches.
//
// Invariants: a sorted list stays in case-insensitive order (letters compared as upper case); a
// new item goes after the items that compare equal to it, so filling a sorted list in order keeps
// that order; searches run from the item after the start and wrap around once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/windows.h"

namespace win {
struct DrawingRecord;
}

namespace win::detail {

struct TListItem {
  std::string text;
  DWORD data = 0;
  bool selected = false;
  int height = 16;  // an item of a variable owner-drawn box
  std::shared_ptr<win::DrawingRecord> drawing;  // an owner-drawn item's drawing
};

class TListModel {
 public:
  static constexpr std::size_t MAX_ITEMS = 32767;

  std::vector<TListItem> items;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  // Where a sorted insert puts the text.
  int SortedPosition(std::string_view text) const;
  // Inserts at index (-1: the end); LB_ERR for a bad index, LB_ERRSPACE when full.
  int Insert(int index, std::string_view text);
  bool Erase(int index);
  // Prefix (exact == false) or whole-text search, ignoring case, from after start (-1: the top).
  int Find(int start, std::string_view text, bool exact) const;
};

}  // namespace win::detail
