// The send file list module's eight control blocks and the operations on them.
//
// A list is opened with sharing denied to all, so no other process (and no second handle of this
// one) can open it until it is closed. The ".TMP" twin is renamed into place only when the list
// itself does not exist, and the rename never replaces a file. An append starts at a record
// boundary: a partial record left by a failed append is cut off first, never built upon.
#include "workstation/sfl/send_file_list.h"

#include <array>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos/ascii.h"
#include "platform/codec/record_io.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"

namespace sfl {
namespace {

struct SflControlBlock {
  bool inUse = false;
  std::string fileName;
  dos::TDosFile file;
  std::uint16_t currentRecord = 0;
  bool found = false;
  std::uint16_t mode = 0;  // 0: not open
  bool initialised = false;
  std::size_t recordLength = 0;
  SflSelection selection;
};

std::array<SflControlBlock, SFL_HANDLE_COUNT> g_blocks;

// What CheckSflHandle must find besides a handle in use.
enum : unsigned {
  NEED_INITIALISED = 1,
  NEED_OPEN = 2,
  NEED_FOUND = 4,
};

// Validates a handle in the fixed order: in use, initialised, open, mode, found. `modes` is the
// set of open modes the operation accepts (0: any).
SflControlBlock* CheckSflHandle(std::uint16_t handle, unsigned needs, std::uint16_t modes, std::uint16_t& rc2) {
  if (handle < 1 || handle > SFL_HANDLE_COUNT || !g_blocks[handle - 1].inUse) {
    rc2 = SFL_RC_BAD_HANDLE;
    return nullptr;
  }
  SflControlBlock& block = g_blocks[handle - 1];
  if ((needs & NEED_INITIALISED) && !block.initialised) {
    rc2 = SFL_RC_NOT_INITIALISED;
  } else if ((needs & NEED_OPEN) && block.mode == 0) {
    rc2 = SFL_RC_NOT_OPEN;
  } else if (modes != 0 && (block.mode & modes) == 0) {
    rc2 = SFL_RC_WRONG_MODE;
  } else if ((needs & NEED_FOUND) && !block.found) {
    rc2 = SFL_RC_NO_CURRENT;
  } else {
    rc2 = 0;
    return &block;
  }
  return nullptr;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) { return dos::EqualsIgnoreCase(a, b); }

// The list's name with its extension (from the last '.' after the last '\', '/' or ':') replaced
// by ".TMP", or ".TMP" appended when it has none.
std::string SflTwinName(const std::string& name) {
  std::size_t start = name.find_last_of("\\/:");
  start = start == std::string::npos ? 0 : start + 1;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < start) return name + ".TMP";
  return name.substr(0, dot) + ".TMP";
}

void RestoreSflFromTmp(const std::string& name) {
  // A failed rename (no twin, or a list that appeared meanwhile) leaves things as they are.
  (void)dos::RenameFile(SflTwinName(name), name);
}

dos::DosResult OpenSflFile(SflControlBlock& block, std::uint16_t mode) {
  const std::uint16_t access =
      static_cast<std::uint16_t>((mode == SFL_MODE_READ ? dos::OPEN_READ : dos::OPEN_READ_WRITE) | dos::SHARE_DENY_ALL);
  dos::DosResult rc = dos::OpenFile(block.fileName, access, block.file);
  if (rc == dos::DOSERR_FILE_NOT_FOUND) {
    RestoreSflFromTmp(block.fileName);
    rc = dos::OpenFile(block.fileName, access, block.file);
  }
  if (rc == dos::DOSERR_FILE_NOT_FOUND && mode != SFL_MODE_READ) {
    dos::TDosFile created;
    dos::DosResult made = dos::CreateFile(block.fileName, dos::ATTR_NORMAL,
                                          dos::OPEN_READ_WRITE | dos::SHARE_DENY_ALL, true, created);
    if (made == dos::DOS_OK) created.Close();
    if (made != dos::DOS_OK && made != dos::DOSERR_FILE_EXISTS) return made;
    rc = dos::OpenFile(block.fileName, access, block.file);
  }
  if (rc != dos::DOS_OK) return rc;
  rc = block.file.Seek(0, 0);
  if (rc != dos::DOS_OK) {
    block.file.Close();
    return rc;
  }
  block.recordLength = SFL_RECORD_LENGTH;
  return dos::DOS_OK;
}

enum class StoredRead { Read, BeyondEnd, Failed };

// Reads stored record n; record 0 and any record not wholly in the file lie beyond the end.
StoredRead ReadStoredRecord(SflControlBlock& block, std::uint16_t n, SflStoredRecord& stored,
                            dos::DosResult& error) {
  if (n == 0) return StoredRead::BeyondEnd;
  error = block.file.Seek(static_cast<std::int64_t>(n - 1) * SFL_RECORD_LENGTH, 0);
  if (error != dos::DOS_OK) return StoredRead::Failed;
  switch (codec::ReadRecord(block.file, SFL_STORED_LAYOUT, stored)) {
    case codec::ReadOutcome::Whole: return StoredRead::Read;
    case codec::ReadOutcome::End:
    case codec::ReadOutcome::Short: return StoredRead::BeyondEnd;
    case codec::ReadOutcome::Failed: break;
  }
  error = dos::DOSERR_READ_FAULT;
  return StoredRead::Failed;
}

// Text criterion against a counted field: same length, letters equal without regard to case.
template <std::size_t W>
bool TextMatches(const char (&criterion)[W + 1], std::uint8_t count, const std::uint8_t (&chars)[W]) {
  std::size_t length = 0;
  while (length < W + 1 && criterion[length] != 0) ++length;
  if (length != count) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (dos::ToUpperAscii(criterion[i]) != dos::ToUpperAscii(static_cast<char>(chars[i]))) return false;
  return true;
}

SflTime StoredTime(const SflStoredRecord& s) {
  return SflTime{s.year, s.month, s.day, s.hour, s.minute, s.second, s.hundredths};
}

bool RecordMatches(const SflSelection& sel, const SflStoredRecord& s) {
  if (sel.hasStatus && s.status != sel.status) return false;
  if (sel.hasFileType && s.fileType != sel.fileType) return false;
  if (sel.hasOrigin && s.origin != sel.origin) return false;
  if (sel.hasJobNumber && !TextMatches<8>(sel.jobNumber, s.jobNumberCount, s.jobNumber)) return false;
  if (sel.hasFileName && !TextMatches<64>(sel.fileName, s.fileNameCount, s.fileName)) return false;
  if (sel.hasRemoteName && !TextMatches<64>(sel.remoteName, s.remoteNameCount, s.remoteName)) return false;
  if (sel.hasAckUserId && !TextMatches<10>(sel.ackUserId, s.ackUserIdCount, s.ackUserId)) return false;
  if (sel.hasUserId && !TextMatches<10>(sel.userId, s.userIdCount, s.userId)) return false;
  if (sel.hasAckNodeId && !TextMatches<8>(sel.ackNodeId, s.ackNodeIdCount, s.ackNodeId)) return false;
  if (sel.hasNodeId && !TextMatches<8>(sel.nodeId, s.nodeIdCount, s.nodeId)) return false;
  if (sel.hasTerminalId && !TextMatches<8>(sel.terminalId, s.terminalIdCount, s.terminalId)) return false;
  if (sel.hasFromTime && CompareSflDateTime(StoredTime(s), sel.fromTime) < 0) return false;
  if (sel.hasToTime && CompareSflDateTime(StoredTime(s), sel.toTime) > 0) return false;
  if (sel.hasReasonCode && std::memcmp(s.reasonCode, sel.reasonCode, sizeof s.reasonCode) != 0) return false;
  return true;
}

// Scans on from the current record to the first match. At the end of a find-next without a
// match the search is over: the found flag clears and the current record goes back to 1.
int ScanSflRecords(SflControlBlock& block, SendFileListRecord& record, bool next, std::uint16_t& rc2) {
  int rc1 = 0;
  for (;;) {
    SflStoredRecord stored;
    dos::DosResult error = dos::DOS_OK;
    StoredRead got = ReadStoredRecord(block, block.currentRecord, stored, error);
    if (got == StoredRead::BeyondEnd) {
      rc2 = SFL_RC_NO_MATCH;
      break;
    }
    if (got == StoredRead::Failed) {
      rc1 = error;
      break;
    }
    ++block.currentRecord;
    if (RecordMatches(block.selection, stored)) {
      block.found = true;
      record = UnpackSflRecord(stored);
      record.recordNumber = static_cast<std::uint16_t>(block.currentRecord - 1);
      return 0;
    }
  }
  if (next) {
    block.found = false;
    block.currentRecord = 1;
  }
  return rc1;
}

SflTime LocalSflTimeNow() {
  const std::tm local = dos::LocalTime(dos::NowSeconds());
  return SflTime{static_cast<std::uint16_t>(local.tm_year + 1900),
                 static_cast<std::uint8_t>(local.tm_mon + 1),
                 static_cast<std::uint8_t>(local.tm_mday),
                 static_cast<std::uint8_t>(local.tm_hour),
                 static_cast<std::uint8_t>(local.tm_min),
                 static_cast<std::uint8_t>(local.tm_sec),
                 0};
}

}  // namespace

int AllocateSflHandle(std::uint16_t& handle, std::string_view fileName, std::uint16_t& rc2) {
  rc2 = 0;
  // A longer name cannot be kept whole, and a cut one would name another file.
  if (fileName.size() > SFL_NAME_LENGTH) return dos::DOSERR_FILENAME_TOO_LONG;
  for (const SflControlBlock& block : g_blocks) {
    if (block.inUse && SameNameIgnoringCase(block.fileName, fileName)) {
      rc2 = SFL_RC_NAME_IN_USE;
      return 0;
    }
  }
  for (std::uint16_t h = SFL_HANDLE_COUNT; h >= 1; --h) {
    SflControlBlock& block = g_blocks[h - 1];
    if (block.inUse) continue;
    block = SflControlBlock{};
    block.inUse = true;
    block.fileName = std::string(fileName);
    block.currentRecord = 1;
    block.initialised = true;
    handle = h;
    return 0;
  }
  rc2 = SFL_RC_NO_HANDLE;
  return 0;
}

int OpenSendFileList(std::uint16_t handle, std::uint16_t mode, std::uint16_t& rc2) {
  SflControlBlock* block = CheckSflHandle(handle, NEED_INITIALISED, 0, rc2);
  if (block == nullptr) return 0;
  if (block->mode != 0) {
    rc2 = SFL_RC_ALREADY_OPEN;
    return 0;
  }
  if (mode != SFL_MODE_READ && mode != SFL_MODE_UPDATE && mode != SFL_MODE_APPEND) {
    rc2 = SFL_RC_WRONG_MODE;
    return dos::DOSERR_INVALID_ACCESS;
  }
  dos::DosResult rc = OpenSflFile(*block, mode);
  if (rc != dos::DOS_OK) return rc;
  block->mode = mode;
  return 0;
}

int ReadSflRecord(std::uint16_t handle, SendFileListRecord& record, std::uint16_t recordNumber,
                  std::uint16_t& rc2) {
  SflControlBlock* block = CheckSflHandle(handle, NEED_INITIALISED | NEED_OPEN, 0, rc2);
  if (block == nullptr) return 0;
  block->found = false;
  const std::uint16_t n = recordNumber == 0 ? block->currentRecord : recordNumber;
  SflStoredRecord stored;
  dos::DosResult error = dos::DOS_OK;
  switch (ReadStoredRecord(*block, n, stored, error)) {
    case StoredRead::BeyondEnd:
      rc2 = SFL_RC_END_OF_FILE;
      return SFL_RC1_BEYOND_END;
    case StoredRead::Failed:
      rc2 = SFL_RC_READ_ERROR;
      return error;
    case StoredRead::Read:
      break;
  }
  record = UnpackSflRecord(stored);
  record.recordNumber = n;
  block->currentRecord = static_cast<std::uint16_t>(n + 1);
  return 0;
}

int WriteSflRecord(std::uint16_t handle, const SendFileListRecord& record, std::uint16_t recordNumber,
                   std::uint16_t& rc2) {
  SflControlBlock* block = CheckSflHandle(handle, NEED_INITIALISED | NEED_OPEN, SFL_MODE_UPDATE, rc2);
  if (block == nullptr) return 0;
  std::uint64_t size = 0;
  if (dos::DosResult rc = block->file.GetSize(size); rc != dos::DOS_OK) return rc;
  // Only a record wholly in the file is rewritten; anything else would leave a gap or a tail.
  if (recordNumber == 0 || static_cast<std::uint64_t>(recordNumber) * SFL_RECORD_LENGTH > size) {
    rc2 = SFL_RC_END_OF_FILE;
    return SFL_RC1_BEYOND_END;
  }
  if (dos::DosResult rc = block->file.Seek(static_cast<std::int64_t>(recordNumber - 1) * SFL_RECORD_LENGTH, 0);
      rc != dos::DOS_OK)
    return rc;
  return codec::WriteRecord(block->file, SFL_STORED_LAYOUT, PackSflRecord(record));
}

int AppendSflRecord(std::uint16_t handle, SendFileListRecord& record, std::uint16_t& rc2) {
  SflControlBlock* block =
      CheckSflHandle(handle, NEED_INITIALISED | NEED_OPEN, SFL_MODE_UPDATE | SFL_MODE_APPEND, rc2);
  if (block == nullptr) return 0;
  record.sflTime = LocalSflTimeNow();
  record.dataLength = SFL_DATA_LENGTH;

  std::uint64_t size = 0;
  dos::DosResult rc = block->file.GetSize(size);
  const std::uint64_t boundary = size - size % SFL_RECORD_LENGTH;
  if (rc == dos::DOS_OK && boundary / SFL_RECORD_LENGTH >= 0xFFFF) rc = dos::DOSERR_DISK_FULL;  // numbers are u16
  if (rc == dos::DOS_OK && boundary != size) rc = block->file.Truncate(boundary);
  if (rc == dos::DOS_OK) rc = block->file.Seek(static_cast<std::int64_t>(boundary), 0);
  if (rc == dos::DOS_OK) rc = codec::WriteRecord(block->file, SFL_STORED_LAYOUT, PackSflRecord(record));
  if (rc != dos::DOS_OK) {
    rc2 = SFL_RC_WRITE_ERROR;
    return rc;
  }
  record.recordNumber = static_cast<std::uint16_t>(boundary / SFL_RECORD_LENGTH + 1);
  return 0;
}

int FindFirstSflRecord(std::uint16_t handle, const SflSelection& selection, SendFileListRecord& record,
                       std::uint16_t& rc2) {
  SflControlBlock* block = CheckSflHandle(handle, NEED_INITIALISED | NEED_OPEN, 0, rc2);
  if (block == nullptr) return 0;
  block->selection = selection;
  block->selection.hasStartRecord = 0;
  // Record numbers start at 1; a start of 0 means the beginning as well.
  block->currentRecord = selection.hasStartRecord && selection.startRecord != 0 ? selection.startRecord : 1;
  return ScanSflRecords(*block, record, false, rc2);
}

int FindNextSflRecord(std::uint16_t handle, SendFileListRecord& record, std::uint16_t& rc2) {
  SflControlBlock* block = CheckSflHandle(handle, NEED_INITIALISED | NEED_OPEN | NEED_FOUND, 0, rc2);
  if (block == nullptr) return 0;
  return ScanSflRecords(*block, record, true, rc2);
}

int CloseSendFileList(std::uint16_t handle, std::uint16_t& rc2) {
  SflControlBlock* block = CheckSflHandle(handle, NEED_INITIALISED | NEED_OPEN, 0, rc2);
  if (block == nullptr) return 0;
  dos::DosResult rc = block->file.Close();
  block->mode = 0;
  block->found = false;
  block->currentRecord = 0;
  return rc;
}

int ReleaseSflHandle(std::uint16_t handle, std::uint16_t& rc2) {
  SflControlBlock* block = CheckSflHandle(handle, NEED_INITIALISED, 0, rc2);
  if (block == nullptr) return 0;
  dos::DosResult rc = dos::DOS_OK;
  if (block->file.IsOpen()) rc = block->file.Close();
  *block = SflControlBlock{};
  return rc;
}

}  // namespace sfl
