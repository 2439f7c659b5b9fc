// What the Windows receiver shares with its two partners: the resident agent's command mailbox
// and the Windows event processor's request block with its event record.
//
// The mailbox is 640 bytes of the agent's real-mode memory; its state word is the only
// synchronisation (the agent owns it until it writes POSTED, the receiver from then until it
// writes DONE). The request block lives in a DDE-shared global block that the event processor
// fills inside the send of a request. Both are read and written through these layouts and the
// codec's word access.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

namespace common {

// ---- the command mailbox --------------------------------------------------------------------

inline constexpr std::size_t MAILBOX_BYTES = 640;
inline constexpr std::size_t MAILBOX_STATE_OFFSET = 0;
inline constexpr std::size_t MAILBOX_CODE_OFFSET = 2;
inline constexpr std::size_t MAILBOX_TEXT_OFFSET = 4;
inline constexpr std::size_t MAILBOX_TEXT_BYTES = 636;

inline constexpr std::uint16_t MAILBOX_RECEIVER_PRESENT = 1;
inline constexpr std::uint16_t MAILBOX_POSTED = 2;
inline constexpr std::uint16_t MAILBOX_BUSY = 4;
inline constexpr std::uint16_t MAILBOX_DONE = 6;

// The agent's interrupt and what it answers.
inline constexpr std::uint8_t AGENT_INTERRUPT = 0x60;
inline constexpr std::uint16_t AGENT_SIGNATURE = 0x6B76;
inline constexpr std::uint16_t AGENT_PRESENCE = 0;
inline constexpr std::uint16_t AGENT_MAILBOX_ADDRESS = 2;

struct CommandMailboxRecord {
  std::uint16_t state = 0;
  std::int16_t resultCode = 0;
  std::uint8_t text[MAILBOX_TEXT_BYTES] = {};  // NUL-terminated strings, ended by an empty one
};

inline constexpr codec::Layout<CommandMailboxRecord, 3> COMMAND_MAILBOX_LAYOUT{
    MAILBOX_BYTES,
    {{
        KV_U16(CommandMailboxRecord, state, 0),
        KV_I16(CommandMailboxRecord, resultCode, 2),
        KV_RAW(CommandMailboxRecord, text, 4, MAILBOX_TEXT_BYTES),
    }}};
KV_CHECK_LAYOUT(COMMAND_MAILBOX_LAYOUT, MAILBOX_BYTES);

// ---- the event processor's records ----------------------------------------------------------

inline constexpr std::size_t WINDOWS_EVENT_RECORD_SIZE = 254;
inline constexpr std::size_t EVENT_TEXT_BYTES = 64;
inline constexpr std::size_t EVENT_NAME_BYTES = 10;

inline constexpr std::uint16_t EVENT_STATE_INACTIVE = 1;
inline constexpr std::uint16_t EVENT_STATE_ACTIVE = 2;
inline constexpr std::uint16_t EVENT_OPT_REDIRECT = 2;

// Every byte is a member, so a record read, changed and sent back keeps what the event
// processor put in the fields the receiver does not use. Text fields as long as their field
// carry no NUL.
struct WindowsEventRecord {
  std::uint16_t state = 0;
  std::uint32_t nextActivation = 0;  // seconds, as time() and mktime() give them
  char description[EVENT_TEXT_BYTES] = {};
  char command[EVENT_TEXT_BYTES] = {};
  char parameters[EVENT_TEXT_BYTES] = {};
  std::uint16_t type = 0;
  std::uint16_t limit = 0;     // minutes
  std::uint16_t interval = 0;  // minutes
  std::uint16_t days = 0;      // bit 0 Sunday .. bit 6 Saturday
  std::uint8_t processorOwn[18] = {};
  char name[EVENT_NAME_BYTES] = {};
  std::uint8_t unused234[6] = {};
  std::uint8_t applicationType = 0;
  std::uint8_t initialWindow = 0;
  std::uint16_t flags = 0;
  std::uint8_t unused244[10] = {};
};

inline constexpr codec::Layout<WindowsEventRecord, 16> WINDOWS_EVENT_RECORD_LAYOUT{
    WINDOWS_EVENT_RECORD_SIZE,
    {{
        KV_U16(WindowsEventRecord, state, 0),
        KV_U32(WindowsEventRecord, nextActivation, 2),
        KV_RAW(WindowsEventRecord, description, 6, EVENT_TEXT_BYTES),
        KV_RAW(WindowsEventRecord, command, 70, EVENT_TEXT_BYTES),
        KV_RAW(WindowsEventRecord, parameters, 134, EVENT_TEXT_BYTES),
        KV_U16(WindowsEventRecord, type, 198),
        KV_U16(WindowsEventRecord, limit, 200),
        KV_U16(WindowsEventRecord, interval, 202),
        KV_U16(WindowsEventRecord, days, 204),
        KV_RAW(WindowsEventRecord, processorOwn, 206, 18),
        KV_RAW(WindowsEventRecord, name, 224, EVENT_NAME_BYTES),
        KV_RAW(WindowsEventRecord, unused234, 234, 6),
        KV_U8(WindowsEventRecord, applicationType, 240),
        KV_U8(WindowsEventRecord, initialWindow, 241),
        KV_U16(WindowsEventRecord, flags, 242),
        KV_RAW(WindowsEventRecord, unused244, 244, 10),
    }}};
KV_CHECK_LAYOUT(WINDOWS_EVENT_RECORD_LAYOUT, WINDOWS_EVENT_RECORD_SIZE);

// The request block: operation, value, the event record (or the operation's data), result.
inline constexpr std::size_t EVENT_REQUEST_BYTES = 260;
inline constexpr std::size_t REQUEST_OPERATION_OFFSET = 0;
inline constexpr std::size_t REQUEST_VALUE_OFFSET = 2;
inline constexpr std::size_t REQUEST_RECORD_OFFSET = 4;
inline constexpr std::size_t REQUEST_RESULT_OFFSET = 258;
inline constexpr std::uint16_t REQUEST_RESULT_PRESET = 0x00FE;
inline constexpr std::uint16_t REQUEST_NO_INDEX = 255;

// wParam of the registered message "EVENTS".
inline constexpr std::uint16_t EVENTS_GOODBYE = 99;
inline constexpr std::uint16_t EVENTS_HELLO = 100;
inline constexpr std::uint16_t EVENTS_REQUEST = 101;

enum : std::uint16_t {
  EP_OP_COUNT = 1,
  EP_OP_ADD = 2,
  EP_OP_COPY = 3,
  EP_OP_MODIFY = 4,
  EP_OP_REMOVE = 5,
  EP_OP_FIND = 6,
  EP_OP_TIMES = 7,
  EP_OP_CAPACITY = 8,
  EP_OP_STATUS = 11,
};

inline constexpr std::uint16_t EP_NOT_AVAILABLE = 0xFFFE;
inline constexpr std::uint16_t EP_NOT_FOUND = 0xFFFF;
inline constexpr std::uint16_t EP_NAME_IN_USE = 0x00FE;
inline constexpr std::uint16_t EP_SCHEDULE_FULL = 0x00FF;
inline constexpr std::uint16_t EP_FAILURE_FLOOR = 0xFFF0;

}  // namespace common
