// A list box that tells its parent when the Del key is pressed in it, so the window that owns the
// list deletes the selected entry.
#pragma once

#include "platform/owl/owl.h"

namespace console {

// Posted to the parent: wParam the list's control id, lParam 0.
inline constexpr UINT WM_LIST_DELETE_KEY = WM_USER + 1;

class TDelNotifyListBox : public owl::TListBox {
 public:
  TDelNotifyListBox(owl::TWindowsObject* parent, int resourceId);
  void KeyDown(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TDelNotifyListBox);
};

}  // namespace console
