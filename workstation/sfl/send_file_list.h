// The send file list module: eight handles, each naming one list file of 256-byte records that is
// opened with sharing denied to everyone else and stays open until it is closed.
//
// Every operation returns RC1 (0, a DOS error number, or -1 for a record number beyond the end)
// and sets RC2 (0 or an SFL_RC_ code) through its last argument; a non-zero value in either is a
// failure, except SFL_RC_NO_MATCH at the end of a search. Handle h (1-8) is table entry h - 1,
// handed out from the highest free one down. A failing operation leaves the list file untouched.
// Single-threaded, as the programs that use it.
#pragma once

#include <cstdint>
#include <string_view>

#include "workstation/sfl/sfl_record.h"

namespace sfl {

inline constexpr std::uint16_t SFL_HANDLE_COUNT = 8;
inline constexpr std::size_t SFL_NAME_LENGTH = 255;  // longest list name

// Open modes; an operation needs one of its modes' bits.
inline constexpr std::uint16_t SFL_MODE_READ = 1;
inline constexpr std::uint16_t SFL_MODE_UPDATE = 2;
inline constexpr std::uint16_t SFL_MODE_APPEND = 4;

// RC2 codes.
inline constexpr std::uint16_t SFL_RC_NOT_INITIALISED = 1;
inline constexpr std::uint16_t SFL_RC_NAME_IN_USE = 2;
inline constexpr std::uint16_t SFL_RC_ALREADY_OPEN = 3;
inline constexpr std::uint16_t SFL_RC_READ_ERROR = 4;
inline constexpr std::uint16_t SFL_RC_NOT_OPEN = 5;
inline constexpr std::uint16_t SFL_RC_NO_CURRENT = 6;
inline constexpr std::uint16_t SFL_RC_WRONG_MODE = 7;
inline constexpr std::uint16_t SFL_RC_WRITE_ERROR = 8;
inline constexpr std::uint16_t SFL_RC_END_OF_FILE = 9;
inline constexpr std::uint16_t SFL_RC_NO_HANDLE = 10;
inline constexpr std::uint16_t SFL_RC_BAD_HANDLE = 11;
inline constexpr std::uint16_t SFL_RC_NO_MATCH = 257;

inline constexpr int SFL_RC1_BEYOND_END = -1;

// Search criteria, each a presence byte (non-zero: applies) and its value. Texts NUL-terminated;
// a text criterion matches a field of the same length whose characters are equal, letters
// compared without regard to case.
struct SflSelection {
  std::uint8_t hasStartRecord = 0;
  std::uint16_t startRecord = 0;  // where the search starts (not a filter); absent: 1
  std::uint8_t hasStatus = 0;
  std::uint8_t status = 0;
  std::uint8_t hasFileType = 0;
  std::uint8_t fileType = 0;
  std::uint8_t hasOrigin = 0;
  std::uint8_t origin = 0;
  std::uint8_t hasJobNumber = 0;
  char jobNumber[9] = {};
  std::uint8_t hasFileName = 0;
  char fileName[65] = {};
  std::uint8_t hasRemoteName = 0;
  char remoteName[65] = {};
  std::uint8_t hasAckUserId = 0;
  char ackUserId[11] = {};
  std::uint8_t hasUserId = 0;
  char userId[11] = {};
  std::uint8_t hasAckNodeId = 0;
  char ackNodeId[9] = {};
  std::uint8_t hasNodeId = 0;
  char nodeId[9] = {};
  std::uint8_t hasTerminalId = 0;
  char terminalId[9] = {};
  std::uint8_t hasFromTime = 0;
  SflTime fromTime;  // the record's time is not earlier
  std::uint8_t hasToTime = 0;
  SflTime toTime;  // the record's time is not later
  std::uint8_t hasReasonCode = 0;
  char reasonCode[4] = {};  // compared byte for byte
};

// Registers a list name (a DOS path, at most SFL_NAME_LENGTH characters) under a free handle.
int AllocateSflHandle(std::uint16_t& handle, std::string_view fileName, std::uint16_t& rc2);
// Opens the registered list in SFL_MODE_READ, _UPDATE or _APPEND.
int OpenSendFileList(std::uint16_t handle, std::uint16_t mode, std::uint16_t& rc2);
// Reads record n (1-based), or the current record when n is 0; the next record becomes current.
int ReadSflRecord(std::uint16_t handle, SendFileListRecord& record, std::uint16_t recordNumber,
                  std::uint16_t& rc2);
// Rewrites existing record n in place (update mode).
int WriteSflRecord(std::uint16_t handle, const SendFileListRecord& record, std::uint16_t recordNumber,
                   std::uint16_t& rc2);
// Stamps the record (local time, data length) and adds it at the end (update or append mode);
// the caller's record receives the stamp and its record number.
int AppendSflRecord(std::uint16_t handle, SendFileListRecord& record, std::uint16_t& rc2);
// The first record from the start record on that meets every present criterion.
int FindFirstSflRecord(std::uint16_t handle, const SflSelection& selection, SendFileListRecord& record,
                       std::uint16_t& rc2);
// The next record that meets the stored criteria; needs a successful find before it.
int FindNextSflRecord(std::uint16_t handle, SendFileListRecord& record, std::uint16_t& rc2);
// Closes the list; the handle stays registered.
int CloseSendFileList(std::uint16_t handle, std::uint16_t& rc2);
// Closes the list if it is open and frees the handle.
int ReleaseSflHandle(std::uint16_t handle, std::uint16_t& rc2);

}  // namespace sfl
