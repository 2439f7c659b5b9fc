// The installer's copies and list helpers: see file_copies.h.
#include "installer/file_copies.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/win/lzexpand.h"

namespace installer {

// Frees the installer's linked lists and copies its files by two routes. One goes through
// LZExpand, so a compressed source arrives expanded, and reports by return code alone. The other
// moves raw blocks through DOS handles and shows a message box for the step that failed. The list
// release reads a node's link before freeing that node, and an empty list needs no special case.
void FreeNameList(void* first) {
  while (first != nullptr) {
    void* next = *static_cast<void**>(first);
    std::free(first);
    first = next;
  }
}

int CopyClientLibrary(const char* source, const char* target, bool onlyWhenMissing) {
  std::uint16_t attributes = 0;
  if (dos::GetFileAttributes(target, attributes) == dos::DOS_OK) {
    if (onlyWhenMissing) return 0;
    // OF_CREATE cannot replace a read-only file, so the attribute has to go before the target is
    // opened.
    dos::SetFileAttributes(target, attributes & ~dos::ATTR_READONLY);
  }
  if (dos::GetFileAttributes(source, attributes) != dos::DOS_OK) return -1;
  OFSTRUCT in, out;
  const HFILE from = LZOpenFile(source, &in, OF_READ);
  if (from < 0) return -1;
  const HFILE to = LZOpenFile(target, &out, OF_CREATE);
  if (to < 0) {
    LZClose(from);
    return -1;
  }
  const LONG copied = LZCopy(from, to);
  LZClose(from);
  LZClose(to);
  // LZCopy gives the number of bytes written or a negative error, so an empty file's 0 is success.
  return copied < 0 ? -1 : 0;
}

namespace {

int CopyFailure(HWND window, const char* format, const char* path, int rc) {
  std::snprintf(g_install.message, sizeof g_install.message, format, path, rc);
  MessageBox(window, g_install.message, nullptr, MB_OK | MB_ICONEXCLAMATION);
  return rc;
}

}  // namespace

int CopyPlainFile(HWND window, const char* source, const char* target) {
  dos::TDosFile from, to;
  if (dos::DosResult rc = dos::OpenFile(source, dos::OPEN_READ, from); rc != dos::DOS_OK)
    return CopyFailure(window, "Unable to open file: \"%s\".\nrc = %d", source, rc);
  if (dos::DosResult rc = dos::CreateFile(target, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, false, to); rc != dos::DOS_OK)
    return CopyFailure(window, "Unable to open file: \"%s\".\nrc = %d", target, rc);
  char block[4096];
  for (;;) {
    std::size_t got = 0, written = 0;
    if (dos::DosResult rc = from.Read(block, sizeof block, got); rc != dos::DOS_OK)
      return CopyFailure(window, "Unable to read from file: \"%s\".\nrc = %d", source, rc);
    if (got == 0) return 0;
    const dos::DosResult rc = to.Write(block, got, written);
    // DOS reports a full disk as a successful write with a short count; that case is turned into a
    // disk-full code, or the caller would get 0.
    if (rc != dos::DOS_OK || written < got)
      return CopyFailure(window, "Unable to write to file: \"%s\".\nrc = %d", target, rc != dos::DOS_OK ? rc : static_cast<dos::DosResult>(dos::DOSERR_DISK_FULL));
  }
}

}  // namespace installer
