// Ids of the message catalogue's texts (libkvcstr.so), for the programs that load them. The file
// helpers' result codes 32-40 are message ids as well (console/result_codes.h).
#pragma once

#include <cstdint>

namespace catalogue {

inline constexpr const char* LIBRARY_NAME = "KVCSTR.DLL";

enum : std::uint16_t {
  MSG_SAVE_CHANGES = 9,          // "\"%s\" has been modified.  Do you want to save the changes?"
  MSG_CONFIRM_DELETE = 10,       // "Are you sure you want to delete \"%s\"?"
  MSG_NO_PRINTER = 44,
  MSG_PRINTER_DC_FAILED = 45,
  MSG_REPORT_DOC_FAILED = 46,
  MSG_INVALID_ACTION_CODE = 48,  // "%4.4lx" of the code
  MSG_INVALID_STATUS_CODE = 64,  // "%4.4lx" of the code
  MSG_JOB_SUBMITTED = 68,
  MSG_SUBMIT_FAILED = 69,
  MSG_QUEUE_ERROR = 97,
  MSG_LOGIN_FAILED = 353,
  MSG_ATTACH_FAILED = 357,
  MSG_CLIENT_LIST_IN_UPGRADE = 561,
  MSG_DIST_SERVER_IN_UPGRADE = 562,
};

// Message box captions: CAPTION_BASE + severity (1 "Error", 2 "Warning", 3 "Information").
inline constexpr std::uint16_t CAPTION_BASE = 3840;
enum : std::uint16_t { SEVERITY_ERROR = 1, SEVERITY_WARNING = 2, SEVERITY_INFORMATION = 3 };

// Node status texts, 40 characters at most: NODE_STATUS_TEXT_BASE + status (0-40).
inline constexpr std::uint16_t NODE_STATUS_TEXT_BASE = 4096;
// Failure texts of action codes: ACTION_FAILURE_TEXT_BASE + code (0-33).
inline constexpr std::uint16_t ACTION_FAILURE_TEXT_BASE = 5376;
// Texts of completion codes: COMPLETION_TEXT_BASE + code (0-65).
inline constexpr std::uint16_t COMPLETION_TEXT_BASE = 8192;
// Completion texts of the storage-management services: STORAGE_COMPLETION_TEXT_BASE + (low byte - 128).
inline constexpr std::uint16_t STORAGE_COMPLETION_TEXT_BASE = 9472;

}  // namespace catalogue
