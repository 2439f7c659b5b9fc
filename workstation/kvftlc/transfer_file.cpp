// Naming, copying and recording one file of a transfer session.
#include "workstation/kvftlc/transfer_file.h"

#include <cctype>
#include <cstring>

#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/format/format.h"
#include "platform/os2/cp/doscalls.h"
#include "platform/wsacc/kvlogacc.h"
#include "workstation/kvftlc/parent_mailbox.h"
#include "workstation/sfl/send_file_list.h"

namespace kvftlc {
namespace {

// Works out the source and target names of one file, copies it, and enters the outcome in the log
// and the router's send file list. BuildTransferNames fills a TransferTarget, which
// CopyTransferFile updates as it opens the file, so that UndoTransferTarget knows whether to
// delete it or cut it back. CompleteReceivedFile and CompleteSentFile then take the copy result
// and write the records. DOS errors become runtime errors in RuntimeErrorOf, and
// ReasonCodeForError turns those into the four-character codes stored and shown.
constexpr std::size_t COPY_BLOCK = 2048;
// Errors 0 to 38 have an entry; anything else gets the default reason code.
constexpr int REASON_TABLE_SIZE = 39;

struct TReasonEntry {
  char code[5];
  int abort;
};

// Entry n is "28" and the digits of 30 + n, but for the errors the router side knows by name.
constexpr struct {
  int error;
  const char* code;
} NAMED_REASONS[] = {{0, "0000"}, {2, "2002"}, {13, "2005"}, {17, "2810"}, {24, "2004"}, {28, "280F"}, {30, "2803"}};

// Error 1 gives "2831". Error 13 would give "2843", but the named list replaces it with "2005".
// The two digits hold only while 30 + error stays below 100, which the range check in
// ReasonCodeForError ensures.
TReasonEntry ReasonEntry(int error) {
  TReasonEntry entry{};
  const int n = 30 + error;
  entry.code[0] = '2';
  entry.code[1] = '8';
  entry.code[2] = static_cast<char>('0' + n / 10);
  entry.code[3] = static_cast<char>('0' + n % 10);
  for (const auto& named : NAMED_REASONS)
    if (named.error == error) std::memcpy(entry.code, named.code, 4);
  entry.abort = error == RTL_USER_STOP ? 1 : 0;
  return entry;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, so characters above 127 have to pass through
  // unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A name taken from a record that stays inside the directory it is appended to.
bool IsContainedName(std::string_view name) {
  // A drive letter or a leading separator would make the name ignore the directory in front of it.
  if (name.empty() || name.find(':') != std::string_view::npos || name[0] == '\\' || name[0] == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    // Whole components are compared, so "SUB\..\X" is refused while "A..B" is allowed.
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

void ShowErrorLine(int error) {
  char reason[5] = {};
  ReasonCodeForError(error, reason);
  ShowTransferMessage(std::string(" *Error*  RC = ") + reason);
}

std::string FileLine(TransferDirection direction, std::string_view baseName) {
  return format::Format(direction == TransferDirection::Send ? "LCF012I - File: - %-12s" : "LCF002I - File: - %-12s",
                        {baseName});
}

bool WorkstationNodeId(const wsacc::PcConfigBlock& config, std::string_view& node) {
  // The view points into config, which must outlive it.
  node = codec::TextOf(config.nodeId);
  return config.nodeIdFlag != 0 && !node.empty();
}

}  // namespace

// Groups of DOS errors fall together, so a missing path, file or drive all end in the same reason
// code. An error not listed becomes RTL_EINVAL.
int RuntimeErrorOf(int systemError) {
  switch (systemError) {
    case dos::DOS_OK: return 0;
    case dos::DOSERR_FILE_NOT_FOUND:
    case dos::DOSERR_PATH_NOT_FOUND:
    case dos::DOSERR_INVALID_DRIVE:
    case dos::DOSERR_NO_MORE_FILES: return RTL_ENOENT;
    case dos::DOSERR_TOO_MANY_OPEN_FILES: return RTL_EMFILE;
    case dos::DOSERR_ACCESS_DENIED:
    case dos::DOSERR_SHARING_VIOLATION:
    case dos::DOSERR_LOCK_VIOLATION:
    case dos::DOSERR_CURRENT_DIRECTORY: return RTL_EACCES;
    case dos::DOSERR_INVALID_HANDLE: return RTL_EBADF;
    case 8: return RTL_ENOMEM;
    case dos::DOSERR_FILE_EXISTS: return RTL_EEXIST;
    case dos::DOSERR_DISK_FULL: return RTL_ENOSPC;
    default: return RTL_EINVAL;
  }
}

// Writes exactly four characters to out and no terminator. The result is 1 only for RTL_USER_STOP,
// the error that should end the session.
int ReasonCodeForError(int error, char* out) {
  if (error < 0 || error >= REASON_TABLE_SIZE) {
    std::memcpy(out, DEFAULT_REASON_CODE.data(), 4);
    return 0;
  }
  const TReasonEntry entry = ReasonEntry(error);
  std::memcpy(out, entry.code, 4);
  return entry.abort;
}

void StampLogDateTime(wsacc::LogRecord& record) {
  DATETIME now;
  // One clock reading fills all the fields, so the time and date cannot straddle midnight.
  DosGetDateTime(&now);
  record.hasLogTime = 1;
  record.logHour = now.hours;
  record.logMinute = now.minutes;
  record.logSecond = now.seconds;
  record.logHundredths = now.hundredths;
  record.logDay = now.day;
  record.logMonth = now.month;
  record.logYear = now.year;
}

// Gives the position of the dot, or the length of the name when there is none, so that cutting
// there keeps the whole name. The search stops at a backslash or colon: "C:\A.B\FILE" has no
// extension, and the dot in its directory is not mistaken for one.
std::size_t FindFileExtension(std::string_view name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    const char c = name[i - 1];
    if (c == '\\' || c == ':') break;
    if (c == '.') return i - 1;
  }
  return name.size();
}

std::string_view PathBaseName(std::string_view path) {
  // The colon counts as well, so "D:X.TXT" gives "X.TXT". The result is a view into path.
  const std::size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

void AddTrailingBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path.push_back('\\');
}

// The name is claimed by creating the file exclusively, so two stations cannot get the same one.
// Day 21 at 10:00:00.05 gives "150a0000.05", the fields being in hex. The directory must already
// end in a backslash.
int CreateUniqueRemoteName(std::string_view directory, std::string& path) {
  for (;;) {
    DATETIME now;
    DosGetDateTime(&now);
    path = std::string(directory) + format::Format("%02x%02x%02x%02x.%02x", {now.day, now.hours, now.minutes,
                                                                              now.seconds, now.hundredths});
    dos::TDosFile file;
    const dos::DosResult rc =
        dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE | dos::SHARE_DENY_ALL, true, file);
    if (rc == dos::DOS_OK) return 0;
    // Only a name already taken is worth another try; any other error would repeat forever.
    if (rc != dos::DOSERR_FILE_EXISTS) return RuntimeErrorOf(rc);
    DosSleep(10);  // the next hundredth gives the next name
  }
}

std::string MakeRemoteSourceName(const TransferContext& context, std::string_view fileName) {
  // Nothing is put between the two parts, so remotePath must end in a backslash.
  return context.remotePath + std::string(PathBaseName(fileName));
}

std::string RenamedSourceName(std::string_view source, std::string_view extension) {
  // The cut falls before the dot, so the extension has to bring its own.
  return std::string(source.substr(0, FindFileExtension(source))) + std::string(extension);
}

bool BuildTransferNames(const TransferContext& context, const wsacc::LogRecord& record, TransferDirection direction,
                        std::string& source, TransferTarget& target, int& error) {
  // Clears the change kept from an earlier file, which could otherwise make an undo act on the new
  // path.
  target = TransferTarget{};
  error = 0;
  const std::string_view fileName = codec::TextOf(record.fileName);
  if (direction == TransferDirection::Send) {
    source = Upper(fileName);
    std::string unique;
    if (int rc = CreateUniqueRemoteName(context.remotePath, unique); rc != 0) {
      error = rc;
      return false;
    }
    target.path = Upper(unique);
    // The file already exists at this point, so an undo has to delete it.
    target.change = TargetChange::Created;
    return true;
  }
  source = Upper(MakeRemoteSourceName(context, fileName));
  std::string directory = Upper(context.receiveDirectory);
  // Without the backslash, C:\RECVX\A.TXT would pass the prefix comparison for C:\RECV.
  AddTrailingBackslash(directory);
  const std::string_view remoteName = codec::TextOf(record.remoteName);
  const bool hasRemote = record.hasRemoteName != 0 && !remoteName.empty();
  if (record.hasNameKind != 0 && (record.nameKind == '2' || record.nameKind == '3') && hasRemote) {
    // A full path: taken only when it lies inside the receive directory.
    const std::string full = Upper(remoteName);
    // The path must be longer than the directory, since the directory itself is no file name, and
    // the remainder may not climb out again through "..".
    const bool inside = full.size() > directory.size() && full.compare(0, directory.size(), directory) == 0 &&
                        IsContainedName(std::string_view(full).substr(directory.size()));
    if (!inside) {
      error = RTL_EACCES;
      return false;
    }
    target.path = full;
    return true;
  }
  // A relative remote name may hold subdirectories; without one, the file keeps its own base name.
  const std::string_view name = hasRemote ? remoteName : PathBaseName(fileName);
  if (!IsContainedName(name)) {
    error = RTL_EACCES;
    return false;
  }
  target.path = directory + Upper(name);
  return true;
}

// Only the changes marked in the target are reversed. The file must be closed before this call,
// because an appended file is opened again for writing and cut to its old length.
void UndoTransferTarget(const TransferTarget& target) {
  if (target.change == TargetChange::Created) {
    dos::DeleteFile(target.path);
  } else if (target.change == TargetChange::Appended) {
    dos::TDosFile file;
    if (dos::OpenFile(target.path, dos::OPEN_READ_WRITE | dos::SHARE_DENY_WRITE, file) == dos::DOS_OK)
      file.Truncate(target.oldLength);
  }
}

namespace {

// Opens the target by the replace option; a system error number.
dos::DosResult OpenTarget(TransferTarget& target, std::uint8_t replaceOption, TransferDirection direction,
                          dos::TDosFile& file) {
  constexpr std::uint16_t mode = dos::OPEN_READ_WRITE | dos::SHARE_DENY_WRITE;
  const bool created = target.change == TargetChange::Created;  // the send side's new unique name
  if (replaceOption == '2') {
    dos::DosResult rc = dos::OpenFile(target.path, mode, file);
    if (rc == dos::DOS_OK) {
      std::uint64_t size = 0;
      // The old length is taken before anything is written, as it is what an undo cuts back to.
      // The seek from the end makes the copy append.
      if ((rc = file.GetSize(size)) != dos::DOS_OK || (rc = file.Seek(0, 2)) != dos::DOS_OK) return rc;
      // A file made for this transfer stays marked as created, so a failure removes it rather than
      // leaving it empty.
      if (!created) {
        target.change = TargetChange::Appended;
        target.oldLength = size;
      }
      return rc;
    }
    // A missing file is simply created below; other errors are final.
    if (rc != dos::DOSERR_FILE_NOT_FOUND) return rc;
  }
  // A replace option the program does not know keeps an existing received file, as NOREP.
  const bool exclusive = direction == TransferDirection::Receive && replaceOption != '1' && replaceOption != '2';
  const dos::DosResult rc = dos::CreateFile(target.path, dos::ATTR_NORMAL, mode, exclusive, file);
  // Set for a replaced file as well as a new one, so an undo deletes either.
  if (rc == dos::DOS_OK) target.change = TargetChange::Created;
  return rc;
}

}  // namespace

int CopyTransferFile(std::string_view source, TransferTarget& target, std::uint8_t replaceOption,
                     TransferDirection direction) {
  const std::string line =
      FileLine(direction, PathBaseName(direction == TransferDirection::Send ? source : target.path));
  ShowTransferMessage(line);
  ShowTransferMessage(" - 0K");

  dos::TDosFile in;
  if (dos::DosResult rc = dos::OpenFile(source, dos::OPEN_READ | dos::SHARE_DENY_WRITE, in); rc != dos::DOS_OK) {
    const int error = RuntimeErrorOf(rc);
    ShowErrorLine(error);
    return error;
  }
  dos::TDosFile out;
  if (dos::DosResult rc = OpenTarget(target, replaceOption, direction, out); rc != dos::DOS_OK) {
    const int error = RuntimeErrorOf(rc);
    ShowErrorLine(error);
    return error;
  }
  FILESTATUS info;
  // Taken from the source so that the copy can be given the same file information afterwards.
  const bool haveInfo = DosQFileInfo(in, 1, &info, sizeof info) == NO_ERROR;

  int error = 0;
  // The display starts at 1 and adds the whole kilobytes of each block. A file of 5000 bytes is
  // read as 2048, 2048 and 904 bytes and shows 3K, 5K and 5K.
  int kilobytes = 1;
  std::uint8_t block[COPY_BLOCK];
  while (error == 0) {
    std::size_t got = 0;
    if (dos::DosResult rc = in.Read(block, sizeof block, got); rc != dos::DOS_OK) {
      error = RuntimeErrorOf(rc);
      break;
    }
    // Reached by an empty file, or by one whose length is an exact multiple of the block.
    if (got == 0) break;
    std::size_t written = 0;
    if (dos::DosResult rc = out.Write(block, got, written); rc != dos::DOS_OK)
      error = RuntimeErrorOf(rc);
    else if (written != got)
      error = RTL_ENOSPC;
    kilobytes += static_cast<int>(got / 1024);
    ShowTransferMessage("\r" + line + format::Format(" - %dK", {kilobytes}));
    // Asked after each block, the last one included, so a stop at the very end still undoes the
    // copy.
    if (CheckUserAbort()) {
      ShowTransferMessage("\nUser Terminated File Transfer\n");
      error = RTL_USER_STOP;
    }
    if (got < sizeof block) break;
  }
  // Must follow the last write, which would change the file's time again, and needs the handle
  // still open.
  if (haveInfo) DosSetFileInfo(out, 1, &info, sizeof info);
  // Both files are closed before an undo, since the target's own handle denies other writers.
  in.Close();
  out.Close();
  if (error != 0) {
    ShowErrorLine(error);
    UndoTransferTarget(target);
  }
  return error;
}

int CompleteReceivedFile(const TransferContext& context, int copyResult, sfl::SendFileListRecord& routerRecord,
                         std::string_view target, bool& abort) {
  wsacc::LogRecord log;
  // The code goes into the router record before the conversion reads that record.
  abort = ReasonCodeForError(copyResult, routerRecord.reasonCode) != 0;
  ConvertSflToLog(log, routerRecord);
  log.kind = wsacc::LOG_KIND_RECEIVED;
  log.qualifier = 0;
  if (copyResult != 0) {
    // Set after the conversion, which needs the old status and clears a bit of it.
    routerRecord.status = sfl::SFL_STATUS_QUEUED_ERROR;
    log.qualifier = wsacc::LOG_QUALIFIER_ERROR;
  } else {
    routerRecord.status = sfl::SFL_STATUS_SENT;
  }
  log.hasNameKind = 1;
  log.nameKind = '1';
  log.hasRemoteName = log.hasFileName = 1;
  // The log describes the local copy, so both names are the target path.
  codec::CopyText(log.remoteName, target);
  codec::CopyText(log.fileName, target);
  std::uint16_t rc2 = 0;
  // Success needs both the return value and rc2 to be zero. If the log record cannot be added, the
  // router record is not rewritten.
  if (wsacc::KvLogAddRecord(log, wsacc::LOG_RECORD_LENGTH, rc2) != 0 || rc2 != 0) return 1;
  if (sfl::WriteSflRecord(context.routerHandle, routerRecord, routerRecord.recordNumber, rc2) != 0 || rc2 != 0)
    return 1;
  return 0;
}

int CompleteSentFile(const TransferContext& context, int copyResult, wsacc::LogRecord& logRecord,
                     std::string_view target, bool& abort) {
  sfl::SendFileListRecord router;
  logRecord.hasReasonCode = 1;
  std::memset(logRecord.reasonCode, 0, sizeof logRecord.reasonCode);
  abort = ReasonCodeForError(copyResult, logRecord.reasonCode) != 0;
  StampLogDateTime(logRecord);
  // A remote name given by the user is kept. Otherwise the bare file name is used with kind '1',
  // which the receiving side places under its own directory.
  if (logRecord.hasRemoteName == 0 || logRecord.remoteName[0] == 0) {
    logRecord.hasNameKind = 1;
    logRecord.nameKind = '1';
    logRecord.hasRemoteName = 1;
    codec::CopyText(logRecord.remoteName, PathBaseName(codec::TextOf(logRecord.fileName)));
  }
  logRecord.hasAckUserId = 1;
  codec::CopyText(logRecord.ackUserId, context.sessionUserId);
  std::string_view node;
  if ((logRecord.hasAckNodeId == 0 || logRecord.ackNodeId[0] == 0) && WorkstationNodeId(context.config, node)) {
    logRecord.hasAckNodeId = 1;
    codec::CopyText(logRecord.ackNodeId, node);
  }
  ConvertLogToSfl(router, logRecord);
  // These three replace what the conversion took from the log record, so they must come after it.
  // The file name is the one created in the router directory, not the local source.
  router.afterSendAction = '1';
  router.status = sfl::SFL_STATUS_QUEUED;
  codec::CopyText(router.fileName, target);

  int failed = 0;
  std::uint16_t rc2 = 0;
  // The router list gets a record only for a file that was copied completely.
  if (copyResult == 0 && (sfl::AppendSflRecord(context.routerHandle, router, rc2) != 0 || rc2 != 0)) failed = 1;
  if (copyResult != 0 || failed != 0) {
    // The error bit is added and the kind left alone, so the record still shows what it was;
    // success replaces both.
    logRecord.qualifier = static_cast<std::uint8_t>(logRecord.qualifier | wsacc::LOG_QUALIFIER_ERROR);
  } else {
    logRecord.kind = wsacc::LOG_KIND_SENT;
    logRecord.qualifier = 0;
  }
  // The log record is rewritten on failure too, so the reason code is kept. The return value tells
  // whether the records were written: a failed copy that is logged properly still returns 0.
  if (wsacc::KvLogRewriteRecord(logRecord, wsacc::LOG_RECORD_LENGTH, logRecord.recordNumber, rc2) != 0 || rc2 != 0)
    failed = 1;
  return failed;
}

}  // namespace kvftlc
