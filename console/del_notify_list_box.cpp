// The list box that reports its Del key: see del_notify_list_box.h.
#include "console/del_notify_list_box.h"

namespace console {

DEFINE_RESPONSE_TABLE(TDelNotifyListBox, owl::TListBox)
  EV_MESSAGE(WM_KEYDOWN, KeyDown),
END_RESPONSE_TABLE;

TDelNotifyListBox::TDelNotifyListBox(owl::TWindowsObject* parent, int resourceId) : owl::TListBox(parent, resourceId) {}

void TDelNotifyListBox::KeyDown(owl::TMessage& msg) {
  if (msg.WParam == VK_DELETE && Parent != nullptr && Parent->HWindow != nullptr)
    PostMessage(Parent->HWindow, WM_LIST_DELETE_KEY, static_cast<WPARAM>(Id), 0);
  DefaultProcessing(msg);
}

}  // namespace console
