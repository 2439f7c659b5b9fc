// The record manager's single call: the process-wide table of open files, the position blocks
// that name them, DOS path resolution and the argument checks of every operation.
//
// A position block holds a magic, the index of its table entry and that entry's generation;
// the entry remembers the block's address. A block is open only when all three agree, so a
// zeroed, closed, stale or copied block gives RCT_STATUS_FILE_NOT_OPEN and is never trusted.
#include "platform/recmgr/recmgr.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/dos/dos.h"
#include "platform/recmgr/fault_injection.h"
#include "platform/recmgr/record_file.h"
#include "platform/recmgr/start_options.h"

namespace {

using recmgr::TRecordFile;

// The default values double as the closed form: a block encoded from them has magic 0, which
// FindEntry refuses.
struct RctPositionBlockRecord {
  std::uint32_t magic = 0;
  std::uint16_t entry = 0;
  std::uint32_t generation = 0;
};
constexpr codec::Layout<RctPositionBlockRecord, 3> POSITION_BLOCK_LAYOUT{
    RCT_POSITION_BLOCK_SIZE,
    {{KV_U32(RctPositionBlockRecord, magic, 0), KV_U16(RctPositionBlockRecord, entry, 4),
      KV_U32(RctPositionBlockRecord, generation, 8)}}};
KV_CHECK_LAYOUT(POSITION_BLOCK_LAYOUT, RCT_POSITION_BLOCK_SIZE);
constexpr std::uint32_t POSITION_BLOCK_MAGIC = 0x50544352;  // "RCTP"

// An entry is free exactly when file is null. Assigning TOpenEntry{} destroys the file object and
// frees the entry in one step.
struct TOpenEntry {
  std::unique_ptr<TRecordFile> file;
  const void* block = nullptr;
  std::uint32_t generation = 0;
};

// The process-wide state. RctStart, RctStop and RctCall hold the mutex from start to end, so
// requests from several threads run one after the other, and the helpers that take a manager
// expect it to be locked already.
struct TRecordManager {
  std::mutex mutex;
  bool started = false;
  bool faultsRead = false;  // KV_RECMGR_FAULTS is read by the first start only
  recmgr::TStartOptions options;
  std::vector<TOpenEntry> entries;
  // Not reset by RctStop or RctStart, so a block left over from before a restart does not match a
  // new file that got the same entry.
  std::uint32_t nextGeneration = 1;
  // Sharing one result among all files works only because RctCall keeps the mutex until the record
  // has been copied out.
  recmgr::TGetResult got;  // kept so that a scan does not allocate for every record
};

TRecordManager& Manager() {
  static TRecordManager manager;
  return manager;
}

// The size is taken on trust: the caller must really own RCT_POSITION_BLOCK_SIZE bytes here.
std::span<std::uint8_t> BlockBytes(void* block) {
  return {static_cast<std::uint8_t*>(block), RCT_POSITION_BLOCK_SIZE};
}

// Returns the entry a block stands for, or null. The index is checked before it is used, since the
// bytes come from the caller. If a block was opened as entry 3 with generation 7 and the entry now
// serves generation 8, an old image of the block still says 7 and is refused; a copy at another
// address fails on the address.
TOpenEntry* FindEntry(TRecordManager& manager, void* block) {
  if (!block) return nullptr;
  RctPositionBlockRecord record;
  codec::Decode(POSITION_BLOCK_LAYOUT, std::span<const std::uint8_t>(BlockBytes(block)), record);
  if (record.magic != POSITION_BLOCK_MAGIC || record.entry >= manager.entries.size()) return nullptr;
  TOpenEntry& entry = manager.entries[record.entry];
  if (!entry.file || entry.block != block || entry.generation != record.generation) return nullptr;
  return &entry;
}

// Empties the entries but keeps the table's size. The files are destroyed without a call to their
// Close, so no status comes back, and the callers' blocks keep their bytes but no longer match an
// entry.
void CloseAll(TRecordManager& manager) {
  for (auto& entry : manager.entries) entry = TOpenEntry{};
}

// Errors without a case of their own are reported as a bad file name.
RctStatus StatusOfDosError(dos::DosResult error) {
  switch (error) {
    case dos::DOSERR_FILE_NOT_FOUND: return RCT_STATUS_FILE_NOT_FOUND;
    case dos::DOSERR_PATH_NOT_FOUND: return RCT_STATUS_PATH_NOT_FOUND;
    case dos::DOSERR_ACCESS_DENIED: case dos::DOSERR_SHARING_VIOLATION: return RCT_STATUS_ACCESS_DENIED;
    default: return RCT_STATUS_INVALID_FILE_NAME;
  }
}

// The path in a key buffer: up to its NUL, never past keyLength.
RctStatus ResolveFilePath(const void* keyBuffer, std::uint8_t keyLength, dos::ResolveFor mode,
                          std::filesystem::path& hostPath) {
  // On every failure hostPath is left unset, so callers must check the status before using it.
  if (!keyBuffer) return RCT_STATUS_INVALID_FILE_NAME;
  const char* text = static_cast<const char*>(keyBuffer);
  // Bounding the scan by keyLength allows a path that fills the key buffer and has no NUL.
  std::size_t length = 0;
  while (length < keyLength && text[length] != 0) ++length;
  if (length == 0) return RCT_STATUS_INVALID_FILE_NAME;
  dos::ResolvedPath resolved;
  if (dos::DosResult error = dos::ResolvePath(std::string_view(text, length), resolved, mode); error != dos::DOS_OK)
    return StatusOfDosError(error);
  // A directory cannot be opened as a record file: an open reports it as not found, a create as
  // access denied, because the name is already taken.
  if (resolved.isDirectory)
    return mode == dos::ResolveFor::Create ? RCT_STATUS_ACCESS_DENIED : RCT_STATUS_FILE_NOT_FOUND;
  hostPath = resolved.hostPath;
  return RCT_STATUS_OK;
}

// Open and create: the file takes a free entry, the block is written last.
RctStatus OpenIntoBlock(TRecordManager& manager, std::uint16_t operation, void* block, const void* data,
                        const std::uint16_t* dataLength, const void* keyBuffer, std::uint8_t keyLength,
                        std::int8_t mode) {
  if (!block) return RCT_STATUS_FILE_NOT_OPEN;
  bool create = operation == RCT_OP_CREATE;
  // The mode is the call's key number. Create accepts only 0, so a new file cannot be created
  // read-only.
  if (create ? mode != 0 : (mode != RCT_MODE_NORMAL && mode != RCT_MODE_READ_ONLY))
    return RCT_STATUS_INVALID_OPEN_MODE;
  recmgr::TFileDefinition definition;
  if (create) {
    if (!data || !dataLength) return RCT_STATUS_INVALID_SPECIFICATION;
    std::span<const std::uint8_t> fileSpecification(static_cast<const std::uint8_t*>(data), *dataLength);
    // The specification, and then the path, are checked before the block's former file is given
    // up, so an error in either leaves that file open.
    RctStatus status = recmgr::ParseFileSpecification(fileSpecification, manager.options.maxPageSize, definition);
    if (status != RCT_STATUS_OK) return status;
  }
  std::filesystem::path hostPath;
  RctStatus status =
      ResolveFilePath(keyBuffer, keyLength, create ? dos::ResolveFor::Create : dos::ResolveFor::Existing, hostPath);
  if (status != RCT_STATUS_OK) return status;

  // A block stands for one file: whatever it still held is closed first.
  if (TOpenEntry* previous = FindEntry(manager, block)) *previous = TOpenEntry{};
  // Searched after the block's former entry was freed, so a program at its limit can still reopen
  // a file on a block it already uses.
  std::size_t index = 0;
  while (index < manager.entries.size() && manager.entries[index].file) ++index;
  // The table was sized by maxOpenFiles at the start and does not grow: with 20 entries, a 21st
  // open ends here.
  if (index == manager.entries.size()) return RCT_STATUS_TOO_MANY_FILES;

  std::unique_ptr<TRecordFile> file;
  // The entry and the block are filled only after this succeeds, so a failed open takes no entry
  // and writes nothing to the block.
  status = create ? TRecordFile::Create(hostPath, definition, file)
                  : TRecordFile::Open(hostPath, mode == RCT_MODE_READ_ONLY, file);
  if (status != RCT_STATUS_OK) return status;
  TOpenEntry& entry = manager.entries[index];
  entry.file = std::move(file);
  entry.block = block;
  // Every successful open gets a new number, which tells successive files in the same entry apart.
  entry.generation = manager.nextGeneration++;
  RctPositionBlockRecord record{POSITION_BLOCK_MAGIC, static_cast<std::uint16_t>(index), entry.generation};
  codec::Encode(POSITION_BLOCK_LAYOUT, record, BlockBytes(block));
  return RCT_STATUS_OK;
}

// RCT_OP_GET_FIRST has no case and takes the default; RctCall has already turned away codes that
// are not operations.
recmgr::TGetMode GetModeOf(std::uint16_t operation) {
  switch (operation) {
    case RCT_OP_GET_EQUAL: return recmgr::TGetMode::Equal;
    case RCT_OP_GET_NEXT: return recmgr::TGetMode::Next;
    case RCT_OP_GET_PREVIOUS: return recmgr::TGetMode::Previous;
    case RCT_OP_GET_GREATER: return recmgr::TGetMode::Greater;
    case RCT_OP_GET_GREATER_OR_EQUAL: return recmgr::TGetMode::GreaterOrEqual;
    case RCT_OP_GET_LESS: return recmgr::TGetMode::Less;
    case RCT_OP_GET_LESS_OR_EQUAL: return recmgr::TGetMode::LessOrEqual;
    case RCT_OP_GET_LAST: return recmgr::TGetMode::Last;
    default: return recmgr::TGetMode::First;
  }
}

// Runs a get and copies its result out. The caller's buffers are written only after file.Get has
// succeeded, apart from *dataLength when the data buffer is too short.
RctStatus GetRecord(TRecordFile& file, recmgr::TGetResult& result, std::uint16_t operation, void* data, std::uint16_t* dataLength,
                    void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber) {
  if (!data || !dataLength) return RCT_STATUS_DATA_BUFFER_TOO_SHORT;
  if (!keyBuffer) return RCT_STATUS_KEY_BUFFER_TOO_SHORT;
  recmgr::TGetRequest request;
  request.mode = GetModeOf(operation);
  request.keyNumber = keyNumber;
  // This is a view of the caller's key buffer, not a copy. The same buffer receives the found key,
  // so it may be overwritten only after Get has returned.
  request.keyValue = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(keyBuffer), keyLength);
  // The two copies below have no length check of their own; they rely on Get returning a status
  // when the record or the key exceeds these rooms.
  request.dataRoom = *dataLength;
  request.keyRoom = keyLength;
  RctStatus status = file.Get(request, result);
  if (status == RCT_STATUS_DATA_BUFFER_TOO_SHORT) *dataLength = static_cast<std::uint16_t>(result.neededLength);
  if (status != RCT_STATUS_OK) return status;
  std::memcpy(data, result.record.data(), result.record.size());
  *dataLength = static_cast<std::uint16_t>(result.record.size());
  std::memcpy(keyBuffer, result.keyValue.data(), result.keyValue.size());
  return RCT_STATUS_OK;
}

// A missing buffer or length becomes an empty record. No file has a record length of 0, since
// ParseFileSpecification refuses it, so this can never pass for a full record.
std::span<const std::uint8_t> RecordOf(const void* data, const std::uint16_t* dataLength) {
  if (!data || !dataLength) return {};
  return {static_cast<const std::uint8_t*>(data), *dataLength};
}

}  // namespace

std::uint16_t RctStart(const char* options) {
  TRecordManager& manager = Manager();
  std::lock_guard lock(manager.mutex);
  // Tested before the options are parsed, so a second start succeeds whatever its option string
  // says.
  if (manager.started) return RCT_STATUS_OK;
  recmgr::TStartOptions parsed;
  RctStatus status = recmgr::ParseStartOptions(options ? options : "", parsed);
  if (status != RCT_STATUS_OK) return static_cast<std::uint16_t>(status);
  if (!manager.faultsRead) {
    const char* faults = std::getenv("KV_RECMGR_FAULTS");
    // A malformed value leaves both faultsRead and started false, so the next start reads the
    // variable again.
    if (faults && !recmgr::AddFaultsFromText(faults)) return RCT_STATUS_INVALID_OPTIONS;
    manager.faultsRead = true;
  }
  manager.options = parsed;
  manager.entries.clear();
  // Gives maxOpenFiles free entries. The size then stays fixed while the manager runs, so pointers
  // from FindEntry are not moved by an open.
  manager.entries.resize(parsed.maxOpenFiles);
  manager.started = true;
  return RCT_STATUS_OK;
}

std::uint16_t RctStop() {
  TRecordManager& manager = Manager();
  std::lock_guard lock(manager.mutex);
  if (!manager.started) return RCT_STATUS_NOT_STARTED;
  // Options and pending faults outlive the stop: the next start replaces the options but does not
  // read the fault variable again.
  CloseAll(manager);
  manager.started = false;
  return RCT_STATUS_OK;
}

RctStatus RctCall(std::uint16_t operation, void* positionBlock, void* data, std::uint16_t* dataLength,
                  void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber) {
  TRecordManager& manager = Manager();
  std::lock_guard lock(manager.mutex);
  if (!manager.started) return RCT_STATUS_NOT_STARTED;
  // Comes before the operation code and the block are looked at, so calls that would be refused
  // anyway are counted too, while calls before the start are not.
  if (RctStatus injected = RCT_STATUS_OK; recmgr::TakeFault(operation, injected)) return injected;

  // Handles the operations that need no open block and turns away unknown codes. An unknown code
  // on a closed block therefore gives RCT_STATUS_INVALID_OPERATION, not RCT_STATUS_FILE_NOT_OPEN.
  switch (operation) {
    case RCT_OP_RESET:
      CloseAll(manager);
      return RCT_STATUS_OK;
    case RCT_OP_OPEN:
    case RCT_OP_CREATE:
      return OpenIntoBlock(manager, operation, positionBlock, data, dataLength, keyBuffer, keyLength, keyNumber);
    case RCT_OP_CLOSE: case RCT_OP_INSERT: case RCT_OP_UPDATE: case RCT_OP_DELETE:
    case RCT_OP_GET_EQUAL: case RCT_OP_GET_NEXT: case RCT_OP_GET_PREVIOUS: case RCT_OP_GET_GREATER:
    case RCT_OP_GET_GREATER_OR_EQUAL: case RCT_OP_GET_LESS: case RCT_OP_GET_LESS_OR_EQUAL:
    case RCT_OP_GET_FIRST: case RCT_OP_GET_LAST:
      break;
    default:
      return RCT_STATUS_INVALID_OPERATION;
  }

  TOpenEntry* entry = FindEntry(manager, positionBlock);
  if (!entry) return RCT_STATUS_FILE_NOT_OPEN;
  TRecordFile& file = *entry->file;
  switch (operation) {
    case RCT_OP_CLOSE: {
      // Returning before the entry is cleared is what keeps the block usable after a failed close,
      // so the caller can try again.
      if (RctStatus status = file.Close(); status != RCT_STATUS_OK) return status;
      *entry = TOpenEntry{};
      // Encodes a zero magic, so the block is refused by its own bytes even when its entry serves
      // another file.
      codec::Encode(POSITION_BLOCK_LAYOUT, RctPositionBlockRecord{}, BlockBytes(positionBlock));
      return RCT_STATUS_OK;
    }
    case RCT_OP_INSERT: return file.Insert(keyNumber, RecordOf(data, dataLength));
    case RCT_OP_UPDATE: return file.Update(keyNumber, RecordOf(data, dataLength));
    case RCT_OP_DELETE: return file.Delete();
    // Only the get operations reach this default, because the first switch has let no other code
    // through.
    default: return GetRecord(file, manager.got, operation, data, dataLength, keyBuffer, keyLength, keyNumber);
  }
}
