/*
 * Runs the DDE conversation on one window and one list of partner windows. StartNotices must come
 * first, since it sets g_window; until then PumpNotices and Announce return at once. PumpNotices
 * dispatches queued messages to ProcessorProc, which adds and removes partners, and Announce posts
 * to whoever is listed at that moment.
 */
#include "peers/os2events/notices.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scheduler/event_client.h"

namespace os2events {

namespace {

HWND g_window = nullptr;

std::vector<HWND>& Partners() {
  static std::vector<HWND> partners;
  return partners;
}

MRESULT EXPENTRY ProcessorProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_DDE_INITIATE: {
      const auto* init = static_cast<const DDEINIT*>(PVOIDFROMMP(mp2));
      // The application name must match exactly, case included, while the topic is echoed back, so
      // any topic is accepted.
      if (init != nullptr && init->pszAppName != nullptr && std::strcmp(init->pszAppName, "EVENTS") == 0)
        WinDdeRespond(HWNDFROMMP(mp1), window, "EVENTS", init->pszTopic);
      return nullptr;
    }
    case WM_DDE_ADVISE: {
      const auto* dde = static_cast<const DDESTRUCT*>(PVOIDFROMMP(mp2));
      const std::string item = dde != nullptr ? DDES_PSZITEMNAME(dde) : "";
      // The item is printed but not stored: every partner gets every notice. A window that asks
      // twice is listed twice and gets each notice twice, until its terminate removes both
      // entries.
      Partners().push_back(HWNDFROMMP(mp1));
      std::printf("advise %s\n", item.c_str());
      std::fflush(stdout);
      return nullptr;
    }
    case WM_DDE_TERMINATE:
      std::erase(Partners(), HWNDFROMMP(mp1));
      std::printf("terminate\n");
      std::fflush(stdout);
      return nullptr;
    default: return WinDefWindowProc(window, msg, mp1, mp2);
  }
}

}  // namespace

bool StartNotices() {
  const HAB hab = WinInitialize(0);
  WinCreateMsgQueue(hab, 0);
  if (!WinRegisterClass(hab, "KVEVENTS", ProcessorProc, 0, 0)) return false;
  ULONG flags = FCF_TITLEBAR;
  HWND client = nullptr;
  WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "KVEVENTS", "Event Processor", 0, 0, 1, &client);
  g_window = client;
  return client != nullptr;
}

void PumpNotices() {
  if (g_window == nullptr) return;
  QMSG qmsg;
  while (WinPeekMsg(0, &qmsg, nullptr, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

void Announce(int index, const planr::EventBytes* record) {
  if (g_window == nullptr) return;
  const std::string item = "U" + std::to_string(index);
  for (HWND partner : Partners()) {
    // Each partner gets a structure of its own, made for its window. A null record sends the item
    // name with no data, as for "U-1".
    PDDESTRUCT dde = planr::MakeDdeStruct(partner, item.c_str(), 0, DDEFMT_TEXT,
                                          record != nullptr ? record->data() : nullptr,
                                          record != nullptr ? static_cast<USHORT>(record->size()) : 0);
    if (dde != nullptr) WinDdePostMsg(partner, g_window, WM_DDE_DATA, dde, FALSE);
  }
}

}  // namespace os2events
