// Message output, stop requests and the end of the LAN copy program.
#include "workstation/kvftlc/parent_mailbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/format/format.h"
#include "platform/os2/cp/doscalls.h"
#include "platform/os2/kbd/kbdcalls.h"

namespace kvftlc {
namespace {

struct TConsoleState {
  bool parentMode = false;
  bool stopRequested = false;
  SEL mailbox = 0;
  std::uint8_t lastKey = 0;
  std::uint8_t previousKey = 0;
  bool escPending = false;  // the keyboard's last key was an ESC
};
TConsoleState g_console;

std::uint8_t* MailboxBytes() { return static_cast<std::uint8_t*>(MAKEP(g_console.mailbox, 0)); }

void PostText(std::string_view text) {
  const std::size_t length = text.size() < MAILBOX_TEXT_LENGTH ? text.size() : MAILBOX_TEXT_LENGTH;
  for (;;) {
    std::uint8_t* box = MailboxBytes();
    if (box == nullptr) return;
    auto* semaphore = reinterpret_cast<PDOSFSRSEM>(box);
    const USHORT rc = DosFSRamSemRequest(semaphore, SEM_IMMEDIATE_RETURN);
    if (rc == NO_ERROR || rc == ERROR_SEM_OWNER_DIED) {
      std::uint8_t& state = box[MAILBOX_STATE_OFFSET];
      if (g_console.stopRequested || state != MAILBOX_TEXT_POSTED) {
        if (state == MAILBOX_KEYS_POSTED) {
          g_console.previousKey = box[MAILBOX_TEXT_OFFSET];
          g_console.lastKey = box[MAILBOX_TEXT_OFFSET + 1];
          if (g_console.previousKey == KEY_ESC && g_console.lastKey == KEY_ESC) g_console.stopRequested = true;
        }
        std::memset(box + MAILBOX_TEXT_OFFSET, 0, MAILBOX_SIZE - MAILBOX_TEXT_OFFSET);
        std::memcpy(box + MAILBOX_TEXT_OFFSET, text.data(), length);
        state = MAILBOX_TEXT_POSTED;
        DosFSRamSemClear(semaphore);
        return;
      }
      DosFSRamSemClear(semaphore);
    }
    DosSleep(10);
  }
}

}  // namespace

std::string ParentMailboxName(std::uint16_t pid, std::string_view suffix) {
  return format::Format("\\sharemem\\%04X%s.KVP", {pid, suffix});
}

int CreateParentMailbox(std::string_view suffix) {
  PIDINFO info;
  DosGetPID(&info);
  const std::string name = ParentMailboxName(info.pid, suffix);
  SEL selector = 0;
  if (USHORT rc = DosAllocShrSeg(MAILBOX_SIZE, name.c_str(), &selector); rc != NO_ERROR) return rc;
  g_console.mailbox = selector;
  std::uint8_t* box = MailboxBytes();
  std::memset(box, 0, MAILBOX_SIZE);
  new (box) DOSFSRSEM{};  // its length word is 14
  g_console.parentMode = true;
  return 0;
}

void ShowTransferMessage(std::string_view text) {
  if (!g_console.parentMode) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return;
  }
  PostText(text);
}

bool CheckUserAbort() {
  if (g_console.parentMode) {
    if (g_console.previousKey == KEY_ESC && g_console.lastKey == KEY_ESC) g_console.stopRequested = true;
    return g_console.stopRequested;
  }
  KBDKEYINFO key;
  while (!g_console.stopRequested && KbdCharIn(&key, IO_NOWAIT, 0) == 0 &&
         (key.fbStatus & KBDTRF_FINAL_CHAR_IN) != 0) {
    if (key.chChar == KEY_ESC && g_console.escPending)
      g_console.stopRequested = true;
    else
      g_console.escPending = key.chChar == KEY_ESC;
  }
  return g_console.stopRequested;
}

void EndTransfer(int exitCode) {
  if (g_console.parentMode) {
    PostText(TRANSFER_DONE_TEXT);
    DosSleep(1000);
    DosFreeSeg(g_console.mailbox);
  }
  std::fflush(stdout);
  std::exit(exitCode);
}

}  // namespace kvftlc
