#include <cstdio>
#include <string>

#include "scheduler/event_client.h"
#include "scheduler/scheduler.h"

namespace planr {

std::string EventLineText(const EventRecord& record) {
  char text[160];
  std::snprintf(text, sizeof text, "%2d %-10.10s %-60.60s %3d %ld", record.status, record.name, record.description,
                record.type, static_cast<long>(record.nextActivation));
  return text;
}

void UpdateButtonStates() {
  const TSchedulerState& s = Scheduler();
  WinEnableWindow(WinWindowFromID(s.client, ID_ADD), s.count != s.capacity);
  WinEnableWindow(WinWindowFromID(s.client, ID_EDIT), s.count != 0);
  WinEnableWindow(WinWindowFromID(s.client, ID_REMOVE), s.count != 0);
  WinEnableWindow(WinWindowFromID(s.client, ID_DONE), TRUE);
}

void RefreshEventList(int index, const EventRecord* record) {
  TSchedulerState& s = Scheduler();
  s.logChanged = true;
  if (index == -2) {
    ShowMessageById(s.client, 9013, 0, 0, MB_OK | MB_CRITICAL);
    WinPostMsg(s.client, WM_CLOSE, nullptr, nullptr);
    return;
  }
  if (index == -1) {
    s.count = EpQueryCount();
    const int items = SHORT1FROMMR(WinSendMsg(s.list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    const int kept = std::min(s.count, items);
    for (int i = 0; i < kept; ++i)
      WinSendMsg(s.list, LM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(i)), MPFROMP(""));
    for (int i = kept; i < s.count; ++i)
      WinSendMsg(s.list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(i)), MPFROMP(""));
    for (int i = items - 1; i >= s.count; --i)
      WinSendMsg(s.list, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(i)), nullptr);
    UpdateButtonStates();
    return;
  }
  if (record != nullptr)
    WinSendMsg(s.list, LM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(index)), MPFROMP(EventLineText(*record).c_str()));
}

}  // namespace planr
