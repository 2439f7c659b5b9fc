// The installer's database layer: see database.h.
#include "installer/database.h"

#include <algorithm>
#include <vector>

#include "common/database_files.h"
#include "platform/win/windows.h"

namespace installer {
namespace {

// Position blocks are fixed global memory, zeroed, locked for as long as the file is open.
void* AllocPositionBlock() {
  HGLOBAL handle = GlobalAlloc(GPTR, RCT_POSITION_BLOCK_SIZE);
  if (handle == nullptr) return nullptr;
  void* block = GlobalLock(handle);
  if (block == nullptr) GlobalFree(handle);
  return block;
}

void FreePositionBlock(void* block) {
  // The handle is recovered from the address, so callers need to keep only the block pointer.
  HGLOBAL handle = GlobalHandle(block);
  if (handle == nullptr) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
}

// A key buffer holding the leading bytes of key, zero after them.
TKeyBuffer KeyOf(std::span<const std::uint8_t> key) {
  TKeyBuffer buffer{};
  std::copy_n(key.begin(), std::min(key.size(), buffer.size()), buffer.begin());
  return buffer;
}

// The path as the key buffer of an open or create, NUL-terminated; false when it does not fit.
bool PathKey(std::string_view path, TKeyBuffer& key) {
  // A path as long as the buffer is refused too, because one zero byte must remain after it as the
  // terminator.
  if (path.size() >= key.size()) return false;
  key = KeyOf(std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
  return true;
}

// For operations whose returned data length does not matter: dataLength is a local copy, so
// whatever the record manager writes back is lost. A null key is passed on as a null pointer with
// length 0.
RctStatus Call(std::uint16_t operation, void* block, void* data, std::uint16_t dataLength, TKeyBuffer* key,
               std::int8_t keyNumber) {
  return RctCall(operation, block, data, &dataLength, key ? key->data() : nullptr,
                 key ? static_cast<std::uint8_t>(key->size()) : 0, keyNumber);
}

// length is in and out: it enters as the room in data, capped at what 16 bits hold (a 70000-byte
// buffer is offered as 65535), and its address goes to the record manager. The caller's key buffer
// is passed directly, so a walk can hand the same buffer to the next call.
RctStatus Get(std::uint16_t operation, void* block, std::int8_t keyNumber, std::span<std::uint8_t> data,
              std::uint16_t& length, TKeyBuffer& key) {
  length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), UINT16_MAX));
  return RctCall(operation, block, data.data(), &length, key.data(), static_cast<std::uint8_t>(key.size()),
                 keyNumber);
}

// Inserts or updates with a copy: the record manager's buffers are not const.
RctStatus Write(std::uint16_t operation, void* block, const TListRecord& record, std::int8_t keyNumber) {
  TListRecord data = record;
  // The key is taken from the record's own leading bytes, the same way Find builds it, so a record
  // serves as its own search key.
  TKeyBuffer key = KeyOf(record);
  return Call(operation, block, data.data(), static_cast<std::uint16_t>(data.size()), &key, keyNumber);
}

RctStatus Insert(void* block, const TListRecord& record, std::int8_t keyNumber) {
  return Write(RCT_OP_INSERT, block, record, keyNumber);
}

// Makes the record whose key equals key the current one; its bytes go to found.
RctStatus Find(void* block, std::int8_t keyNumber, std::span<const std::uint8_t> key, TListRecord& found) {
  // The search works on a copy, so the caller's key bytes stay unchanged.
  TKeyBuffer buffer = KeyOf(key);
  std::uint16_t length = 0;
  return Get(RCT_OP_GET_EQUAL, block, keyNumber, found, length, buffer);
}

// A close whose failure the operation does not report: the block then stays with the record
// manager (see CloseDbFile).
void CloseQuietly(void*& block) { CloseDbFile(block); }

// Opens, inserts and closes in one call. The status is that of the open or the insert; a failed
// close is not reported.
RctStatus InsertByPath(std::string_view path, const TListRecord& record, std::int8_t keyNumber) {
  void* block = nullptr;
  RctStatus status = OpenDbFile(path, RCT_MODE_NORMAL, block);
  if (status != RCT_STATUS_OK) return status;
  status = Insert(block, record, keyNumber);
  CloseQuietly(block);
  return status;
}

// specLength must be large enough for the file part and every used key segment of fileSpec. If it
// is too small, the encoding fails and no file is created.
RctStatus CreateDatabase(char drive, const char* fileName, const DbFileSpec& fileSpec, std::size_t specLength) {
  std::vector<std::uint8_t> buffer(specLength);
  if (!EncodeDbFileSpec(fileSpec, buffer)) return RCT_STATUS_INVALID_SPECIFICATION;
  return CreateDbFile(common::DatabasePath(drive, fileName), buffer);
}

}  // namespace

// Writes the file part first and then the used key segments one after another, the form the create
// operation receives. False means the buffer is too small; it has then been zeroed but holds no
// specification.
bool EncodeDbFileSpec(const DbFileSpec& fileSpec, std::span<std::uint8_t> buffer) {
  // Zeroed first so that any room beyond the last used segment does not carry old bytes into the
  // file specification.
  std::fill(buffer.begin(), buffer.end(), 0);
  if (buffer.size() < RCT_FILE_SPEC_SIZE) return false;
  // Segments count up to the first one with position 0, and any after that are ignored. With two
  // used, the buffer needs the file part plus two key parts, and the second key part starts one
  // key part after the file part.
  std::size_t used = 0;
  while (used < fileSpec.segments.size() && fileSpec.segments[used].position != 0) ++used;
  if (buffer.size() < RCT_FILE_SPEC_SIZE + used * RCT_KEY_SPEC_SIZE) return false;
  codec::Encode(RCT_FILE_SPEC_LAYOUT, fileSpec.file, buffer.first(RCT_FILE_SPEC_SIZE));
  for (std::size_t i = 0; i < used; ++i)
    codec::Encode(RCT_KEY_SPEC_LAYOUT, fileSpec.segments[i],
                  buffer.subspan(RCT_FILE_SPEC_SIZE + i * RCT_KEY_SPEC_SIZE, RCT_KEY_SPEC_SIZE));
  return true;
}

void InitClientDbSpec(std::span<std::uint8_t, LIST_SPEC_LENGTH> fileSpec) { EncodeDbFileSpec(LIST_DB_SPEC, fileSpec); }
void InitMapDbSpec(std::span<std::uint8_t, LIST_SPEC_LENGTH> fileSpec) { EncodeDbFileSpec(MAP_DB_SPEC, fileSpec); }

// On success the caller owns the position block and must hand it to CloseDbFile. After any failure
// positionBlock is null and nothing is left to release.
RctStatus OpenDbFile(std::string_view path, std::int8_t mode, void*& positionBlock) {
  positionBlock = nullptr;
  TKeyBuffer key;
  if (!PathKey(path, key)) return RCT_STATUS_INVALID_FILE_NAME;
  void* block = AllocPositionBlock();
  if (block == nullptr) return DB_NO_POSITION_BLOCK;
  RctStatus status = Call(RCT_OP_OPEN, block, nullptr, 0, &key, mode);
  if (status != RCT_STATUS_OK) {
    FreePositionBlock(block);
    return status;
  }
  positionBlock = block;
  return RCT_STATUS_OK;
}

// Expects a block from a successful open. The block is freed and the pointer cleared only when the
// close succeeds; otherwise the record manager may still be using that memory, so both are left as
// they are.
RctStatus CloseDbFile(void*& positionBlock) {
  RctStatus status = Call(RCT_OP_CLOSE, positionBlock, nullptr, 0, nullptr, 0);
  if (status == RCT_STATUS_OK) {
    FreePositionBlock(positionBlock);
    positionBlock = nullptr;
  }
  return status;
}

// Creates the file and leaves it closed, so a caller that wants to use it opens it with
// OpenDbFile.
RctStatus CreateDbFile(std::string_view path, std::span<const std::uint8_t> fileSpec) {
  TKeyBuffer key;
  if (!PathKey(path, key)) return RCT_STATUS_INVALID_FILE_NAME;
  // The length is passed in 16 bits, and a longer specification would be silently cut by the cast
  // below.
  if (fileSpec.size() > UINT16_MAX) return RCT_STATUS_INVALID_SPECIFICATION;
  void* block = AllocPositionBlock();
  if (block == nullptr) return DB_NO_POSITION_BLOCK;
  // A copy is needed because the record manager takes a buffer that is not const.
  std::vector<std::uint8_t> data(fileSpec.begin(), fileSpec.end());
  RctStatus status = Call(RCT_OP_CREATE, block, data.data(), static_cast<std::uint16_t>(data.size()), &key, 0);
  // After a successful create the block belongs to an open file and has to go through a close.
  // After a failed one there is nothing to close, so the memory is freed directly.
  if (status == RCT_STATUS_OK)
    CloseQuietly(block);
  else
    FreePositionBlock(block);
  return status;
}

// The server and client lists share one specification, so a change to LIST_DB_SPEC alters both
// files.
RctStatus CreateServerListDb(char drive) {
  return CreateDatabase(drive, common::SERVER_LIST_DB_FILE, LIST_DB_SPEC, LIST_SPEC_LENGTH);
}
RctStatus CreateClientListDb(char drive) {
  return CreateDatabase(drive, common::CLIENT_LIST_DB_FILE, LIST_DB_SPEC, LIST_SPEC_LENGTH);
}
// The map has its own specification but is encoded in the same length as the lists, so MAP_DB_SPEC
// must not outgrow LIST_SPEC_LENGTH.
RctStatus CreateClientMapDb(char drive) {
  return CreateDatabase(drive, common::CLIENT_MAP_DB_FILE, MAP_DB_SPEC, LIST_SPEC_LENGTH);
}
RctStatus CreateReportsDb(char drive) {
  return CreateDatabase(drive, common::REPORTS_DB_FILE, REPORTS_DB_SPEC, REPORTS_SPEC_LENGTH);
}
RctStatus CreateNodesDb(char drive) {
  return CreateDatabase(drive, common::NODES_DB_FILE, NODES_DB_SPEC, NODES_SPEC_LENGTH);
}
// Uses the specification of the nodes database, so the two files have the same keys and record
// layout.
RctStatus CreateErrorsDb(char drive) {
  return CreateDatabase(drive, common::ERRORS_DB_FILE, NODES_DB_SPEC, NODES_SPEC_LENGTH);
}

// Acts on the record manager as a whole, so it takes no position block.
RctStatus ResetRecordManager() { return RctCall(RCT_OP_RESET, nullptr, nullptr, nullptr, nullptr, 0, 0); }

RctStatus GetFirstRecord(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data,
                         std::uint16_t& length, TKeyBuffer& key) {
  return Get(RCT_OP_GET_FIRST, positionBlock, keyNumber, data, length, key);
}

// Continues from the position the last read left in this block. Pass the same key number and the
// same key buffer as in that read, as ForEachRecord does.
RctStatus GetNextRecord(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data,
                        std::uint16_t& length, TKeyBuffer& key) {
  return Get(RCT_OP_GET_NEXT, positionBlock, keyNumber, data, length, key);
}

// Visits the records in the order of key 1 until visit returns false or a read fails. The end of
// the file and a read error both simply end the walk, and the caller is not told which it was.
void ForEachRecord(void* positionBlock, const std::function<bool(const TListRecord&)>& visit) {
  TListRecord data{};
  TKeyBuffer key{};
  std::uint16_t length = 0;
  // With three records and a visit that returns false on the second, the third is not read. The
  // buffer is cleared between reads so that a shorter record cannot show the tail of the one
  // before it.
  for (RctStatus rc = GetFirstRecord(positionBlock, 1, data, length, key); rc == RCT_STATUS_OK && visit(data);
       data.fill(0), rc = GetNextRecord(positionBlock, 1, data, length, key)) {
  }
}

// The caller fills key beforehand, and the record found becomes the current one for a following
// DeleteCurrentRecord.
RctStatus GetEqualRecord(void* positionBlock, std::int8_t keyNumber, TListRecord& record, TKeyBuffer& key) {
  std::uint16_t length = 0;
  return Get(RCT_OP_GET_EQUAL, positionBlock, keyNumber, record, length, key);
}

RctStatus InsertOpenRecord(void* positionBlock, const TListRecord& record) { return Insert(positionBlock, record, 1); }

// The search by key 0 makes the record current, which is what the delete acts on. If the search
// fails, its status is returned and nothing is deleted.
RctStatus DeleteOpenRecord(void* positionBlock, std::span<const std::uint8_t> key) {
  TListRecord found{};
  RctStatus status = Find(positionBlock, 0, key, found);
  if (status != RCT_STATUS_OK) return status;
  return DeleteCurrentRecord(positionBlock);
}

// Needs a successful read on the same block just before it, since no key is passed to say which
// record is meant.
RctStatus DeleteCurrentRecord(void* positionBlock) {
  return Call(RCT_OP_DELETE, positionBlock, nullptr, 0, nullptr, 0);
}

// record is in and out: its leading bytes are the key to search for, and it is overwritten with
// the stored record only on success.
RctStatus LookupRecord(std::string_view path, TListRecord& record) {
  void* block = nullptr;
  RctStatus status = OpenDbFile(path, RCT_MODE_NORMAL, block);
  if (status != RCT_STATUS_OK) return status;
  TListRecord found{};
  status = Find(block, 0, record, found);
  if (status == RCT_STATUS_OK) record = found;
  CloseQuietly(block);
  return status;
}

// Deletes the record with the same key 1, if there is one, and inserts the new one. Unlike
// UpdateRecordByKey, it also succeeds when no such record exists yet.
RctStatus ReplaceRecord(std::string_view path, const TListRecord& record) {
  void* block = nullptr;
  RctStatus status = OpenDbFile(path, RCT_MODE_NORMAL, block);
  if (status != RCT_STATUS_OK) return status;
  // Keeps the bytes of the record about to be deleted, so that it can be put back if the insert
  // fails.
  TListRecord old{};
  status = Find(block, 1, record, old);
  const bool found = status == RCT_STATUS_OK;
  // Only a record that is not there is a reason to insert without deleting; after any other
  // failed search the old record could end up beside the new one.
  if (found)
    status = DeleteCurrentRecord(block);
  else if (status == RCT_STATUS_KEY_NOT_FOUND)
    status = RCT_STATUS_OK;
  if (status != RCT_STATUS_OK) {
    CloseQuietly(block);
    return status;
  }
  status = Insert(block, record, 1);
  // If an old record was deleted and the new one is refused, the old one is inserted again. The
  // caller still gets the status of the refused insert, not that of the restore.
  if (status != RCT_STATUS_OK && found) Insert(block, old, 1);
  CloseQuietly(block);
  return status;
}

// Differs from InsertRecordKey1 only in the key number given to the insert.
RctStatus AddRecord(std::string_view path, const TListRecord& record) { return InsertByPath(path, record, 0); }

RctStatus InsertRecordKey1(std::string_view path, const TListRecord& record) { return InsertByPath(path, record, 1); }

// Changes an existing record only. When key 1 finds no match, the search status is returned and
// nothing is inserted.
RctStatus UpdateRecordByKey(std::string_view path, const TListRecord& record) {
  void* block = nullptr;
  RctStatus status = OpenDbFile(path, RCT_MODE_NORMAL, block);
  if (status != RCT_STATUS_OK) return status;
  TListRecord old{};
  status = Find(block, 1, record, old);
  // The update acts on the record Find has just made current, so it must follow the search on the
  // same block.
  if (status == RCT_STATUS_OK) status = Write(RCT_OP_UPDATE, block, record, 1);
  CloseQuietly(block);
  return status;
}

// The search uses key 0, while ReplaceRecord and UpdateRecordByKey use key 1. A key that matches
// no record comes back as the failed search status.
RctStatus DeleteRecord(std::string_view path, std::span<const std::uint8_t> key) {
  void* block = nullptr;
  RctStatus status = OpenDbFile(path, RCT_MODE_NORMAL, block);
  if (status != RCT_STATUS_OK) return status;
  status = DeleteOpenRecord(block, key);
  CloseQuietly(block);
  return status;
}

}  // namespace installer
