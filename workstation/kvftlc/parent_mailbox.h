// The LAN copy program's channel to its user: messages printed to standard output, or posted in
// the parent mailbox (a named shared segment "\SHAREMEM\<pid><suffix>.KVP") when a parent started
// it with /P; the stop request (ESC ESC) from the keyboard or from the parent's keys; the end.
//
// Every access to the mailbox holds its fast-safe RAM semaphore, requested without waiting and
// polled every 10 ms, so a parent that keeps the semaphore or never takes a text holds the
// program up at its next message. A text is cut to the 131 characters the mailbox holds. Once a
// stop was asked for, new texts overwrite an untaken one.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvftlc {

inline constexpr std::uint16_t MAILBOX_SIZE = 147;
inline constexpr std::size_t MAILBOX_STATE_OFFSET = 14;
inline constexpr std::size_t MAILBOX_TEXT_OFFSET = 15;
inline constexpr std::size_t MAILBOX_TEXT_LENGTH = 131;  // characters before the NUL
inline constexpr std::uint8_t MAILBOX_EMPTY = 0;
inline constexpr std::uint8_t MAILBOX_TEXT_POSTED = 1;
inline constexpr std::uint8_t MAILBOX_KEYS_POSTED = 2;
inline constexpr std::uint8_t KEY_ESC = 27;
inline constexpr std::string_view TRANSFER_DONE_TEXT = "LC XFER DONE\n";

// The mailbox's name for a process id and the text after /P.
std::string ParentMailboxName(std::uint16_t pid, std::string_view suffix);

// Creates the mailbox and enters parent mode; the system's error code (0 on success).
int CreateParentMailbox(std::string_view suffix);
void ShowTransferMessage(std::string_view text);
// True when the user asked to stop.
bool CheckUserAbort();
// Posts the closing text in parent mode, frees the mailbox and ends the process.
[[noreturn]] void EndTransfer(int exitCode);

}  // namespace kvftlc
