// The expansion library: see lzexpand.h. libmspack does the expanding; it reaches our files
// through an mspack_system whose "file names" are the handles' open DOS files, so it never
// opens a host path itself.
#include "platform/win/lzexpand.h"

#include <mspack.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/dos/dos.h"

namespace {

// Opens DOS files under small handles and copies one to another, expanding SZDD-compressed sources
// through libmspack. LZOpenFile reads the head once, notes in the handle's entry whether the file
// is compressed and rewinds it; LZCopy later goes by that mark alone to choose Expand or
// CopyPlain. Both handles must come from LZOpenFile and stay in the shared table until LZClose.
// Output goes to the destination's current position, so several sources copied to one destination
// are joined.
constexpr unsigned char SZDD_SIGNATURE[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr std::size_t SZDD_HEAD_BYTES = 14;
constexpr std::size_t COPY_BLOCK = 4096;
constexpr std::size_t NAME_ROOM = 128;

struct TLzFile {
  dos::TDosFile file;
  bool compressed = false;
  char missingChar = 0;
};

std::map<HFILE, std::unique_ptr<TLzFile>>& Handles() {
  static std::map<HFILE, std::unique_ptr<TLzFile>> handles;
  return handles;
}

TLzFile* Find(HFILE handle) {
  auto found = Handles().find(handle);
  return found == Handles().end() ? nullptr : found->second.get();
}

// ---- the mspack_system over open DOS files ----------------------------------------------------

struct TMsFile {
  dos::TDosFile* file;
};

// The mode is ignored because the DOS file is already open, with the access LZOpenFile asked for.
// The small wrapper made here is freed by MsClose.
mspack_file* MsOpen(mspack_system*, const char* name, int) {
  // The name is the TDosFile the handle holds (see Expand).
  auto* file = reinterpret_cast<dos::TDosFile*>(const_cast<char*>(name));
  return reinterpret_cast<mspack_file*>(new TMsFile{file});
}
// Frees the wrapper alone: the DOS file belongs to the handle and must stay open until LZClose.
void MsClose(mspack_file* file) { delete reinterpret_cast<TMsFile*>(file); }
int MsRead(mspack_file* file, void* buffer, int bytes) {
  std::size_t got = 0;
  if (bytes < 0) return -1;
  if (reinterpret_cast<TMsFile*>(file)->file->Read(buffer, static_cast<std::size_t>(bytes), got) != dos::DOS_OK) return -1;
  return static_cast<int>(got);
}
int MsWrite(mspack_file* file, void* buffer, int bytes) {
  std::size_t written = 0;
  if (bytes < 0 || reinterpret_cast<TMsFile*>(file)->file->Write(buffer, static_cast<std::size_t>(bytes), written) != dos::DOS_OK ||
      written != static_cast<std::size_t>(bytes))
    return -1;
  return bytes;
}
// libmspack numbers its seek modes like DOS (0 start, 1 current, 2 end), so the mode passes
// straight through.
int MsSeek(mspack_file* file, off_t offset, int mode) {
  return reinterpret_cast<TMsFile*>(file)->file->Seek(offset, mode) == dos::DOS_OK ? 0 : -1;
}
off_t MsTell(mspack_file* file) {
  std::uint64_t position = 0;
  if (reinterpret_cast<TMsFile*>(file)->file->Seek(0, 1, &position) != dos::DOS_OK) return -1;
  return static_cast<off_t>(position);
}
void MsMessage(mspack_file*, const char*, ...) {}
void* MsAlloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void MsFree(void* block) { std::free(block); }
// libmspack names the source first and memmove the destination, hence the swapped pointers.
void MsCopy(void* from, void* to, size_t bytes) { std::memmove(to, from, bytes); }

struct TExpandSystem {
  mspack_system system{MsOpen, MsClose, MsRead, MsWrite, MsSeek, MsTell, MsMessage, MsAlloc, MsFree, MsCopy, nullptr};
};

LONG Expand(TLzFile& source, TLzFile& destination) {
  if (source.file.Seek(0, 0) != dos::DOS_OK) return LZERROR_READ;
  TExpandSystem ms;
  msszdd_decompressor* szdd = mspack_create_szdd_decompressor(&ms.system);
  if (szdd == nullptr) return LZERROR_GLOBALLOC;
  LONG result = LZERROR_READ;
  msszddd_header* head = szdd->open(szdd, reinterpret_cast<const char*>(&source.file));
  if (head != nullptr) {
    // The positions before and after extraction give the bytes really written. With a head length
    // of 5000 and 4200 bytes written, the result stays LZERROR_READ, though the 4200 bytes remain
    // in the destination.
    std::uint64_t start = 0;
    destination.file.Seek(0, 1, &start);
    const int rc = szdd->extract(szdd, head, reinterpret_cast<const char*>(&destination.file));
    std::uint64_t end = 0;
    destination.file.Seek(0, 1, &end);
    if (rc == MSPACK_ERR_WRITE) result = LZERROR_WRITE;
    else if (rc == MSPACK_ERR_NOMEMORY) result = LZERROR_GLOBALLOC;
    // A cut file expands short without an error of its own: the head's length decides.
    else if (rc == MSPACK_ERR_OK && end - start == static_cast<std::uint64_t>(head->length))
      result = static_cast<LONG>(head->length);
    szdd->close(szdd, head);
  }
  mspack_destroy_szdd_decompressor(szdd);
  return result;
}

// Reads on from the source's current position, which LZOpenFile leaves at the start, until a read
// yields no bytes; an empty file gives 0.
LONG CopyPlain(TLzFile& source, TLzFile& destination) {
  char block[COPY_BLOCK];
  LONG total = 0;
  for (;;) {
    std::size_t got = 0, written = 0;
    if (source.file.Read(block, sizeof block, got) != dos::DOS_OK) return LZERROR_READ;
    if (got == 0) return total;
    if (destination.file.Write(block, got, written) != dos::DOS_OK || written != got) return LZERROR_WRITE;
    total += static_cast<LONG>(got);
  }
}

// `to` needs NAME_ROOM bytes: a name of 200 characters keeps its first 127 and gets a closing
// zero.
void CopyName(const char* from, char* to) {
  std::size_t length = std::strlen(from);
  if (length >= NAME_ROOM) length = NAME_ROOM - 1;
  std::memcpy(to, from, length);
  to[length] = 0;
}

}  // namespace

HFILE LZOpenFile(LPCSTR fileName, OFSTRUCT* of, WORD style) {
  if (fileName == nullptr) return LZERROR_BADINHANDLE;
  auto entry = std::make_unique<TLzFile>();
  dos::DosResult rc = dos::DOS_OK;
  if ((style & OF_CREATE) != 0) {
    rc = dos::CreateFile(fileName, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, false, entry->file);
  } else {
    rc = dos::OpenFile(fileName, (style & 3) == OF_READ ? dos::OPEN_READ : dos::OPEN_READ_WRITE, entry->file);
    unsigned char head[SZDD_HEAD_BYTES] = {};
    std::size_t got = 0;
    if (rc == dos::DOS_OK && entry->file.Read(head, sizeof head, got) == dos::DOS_OK && got >= sizeof SZDD_SIGNATURE &&
        std::memcmp(head, SZDD_SIGNATURE, sizeof SZDD_SIGNATURE) == 0) {
      entry->compressed = true;
      // A file of 8 or 9 bytes can hold the signature without reaching this byte; it counts as
      // compressed with no kept character.
      entry->missingChar = got > 9 ? static_cast<char>(head[9]) : 0;
    }
    // Without this a plain copy would lose the bytes just read as the head.
    if (rc == dos::DOS_OK) entry->file.Seek(0, 0);
  }
  if (of != nullptr) {
    of->nErrCode = rc;
    CopyName(fileName, of->szPathName);
  }
  if (rc != dos::DOS_OK) return HFILE_ERROR;
  // The lowest free number is taken: with 0 and 2 open, the next handle is 1.
  HFILE handle = 0;
  while (Handles().count(handle) != 0) ++handle;
  Handles()[handle] = std::move(entry);
  return handle;
}

LONG LZCopy(HFILE source, HFILE destination) {
  TLzFile* from = Find(source);
  if (from == nullptr) return LZERROR_BADINHANDLE;
  TLzFile* to = Find(destination);
  if (to == nullptr) return LZERROR_BADOUTHANDLE;
  return from->compressed ? Expand(*from, *to) : CopyPlain(*from, *to);
}

LONG CopyLZFile(HFILE source, HFILE destination) { return LZCopy(source, destination); }

void LZClose(HFILE file) {
  auto found = Handles().find(file);
  if (found == Handles().end()) return;
  found->second->file.Close();
  Handles().erase(found);
}

// Copies the name first, then opens the file to fetch the kept character: SETUP.EX_ with a kept E
// gives SETUP.EXE. If the file cannot be opened, the name stays as copied and the result is still
// 1.
int GetExpandedName(LPCSTR source, LPSTR buffer) {
  if (source == nullptr || buffer == nullptr) return LZERROR_BADINHANDLE;
  CopyName(source, buffer);
  OFSTRUCT of;
  const HFILE file = LZOpenFile(source, &of, OF_READ);
  if (file < 0) return 1;
  const TLzFile* entry = Find(file);
  // Taken before LZClose, which destroys the entry.
  const char missing = entry->compressed ? entry->missingChar : 0;
  LZClose(file);
  const std::size_t length = std::strlen(buffer);
  if (missing != 0 && length > 0 && buffer[length - 1] == '_') buffer[length - 1] = missing;
  return 1;
}
