// Segments as files of the workstation folder mapped into each process that holds them.
//
// "os2/seg/XXXX" is the segment of selector XXXX; "os2/seg/N.<NAME>" names a shared segment and
// holds its selector. Every holder keeps a shared lock on the segment's file, so a file that
// nobody locks belongs to processes that ended: it is stale and its name and selector are free.
// A segment given to a process that has not mapped it yet is marked by "os2/seg/G.XXXX.<pid>"
// and is not stale while that process lives. One lock file orders every change of this folder
// between processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dos/ascii.h"
#include "platform/os2/cp/internal.h"

namespace os2::detail {
namespace {

struct TMapping {
  int fd = -1;
  std::uint8_t* base = nullptr;
  std::size_t size = 0;
};

std::mutex g_mutex;
std::map<SEL, TMapping>& Mappings() {
  static std::map<SEL, TMapping> mappings;
  return mappings;
}

// The folder's lock, across processes; taken under g_mutex.
class TFolderLock {
 public:
  TFolderLock() {
    fd_ = ::open((Folder("seg") / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~TFolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  int fd_ = -1;
};

std::string Hex(SEL selector) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", selector);
  return text;
}

std::filesystem::path SegmentFile(SEL selector) { return Folder("seg") / Hex(selector); }
std::filesystem::path NameFile(const std::string& name) { return Folder("seg") / ("N." + name); }

bool GivenToLiveProcess(SEL selector) {
  const std::string prefix = "G." + Hex(selector) + ".";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder("seg"), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const PID pid = static_cast<PID>(std::strtoul(name.c_str() + prefix.size(), nullptr, 16));
    if (HostProcessOf(pid) != 0) return true;
    std::filesystem::remove(entry.path(), ec);
  }
  return false;
}

// True when the segment file exists and nobody holds it (nor waits for it as a gift).
bool Stale(SEL selector) {
  const int fd = ::open(SegmentFile(selector).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return unheld && !GivenToLiveProcess(selector);
}

// Maps the segment file into this process and holds it.
USHORT MapSegment(SEL selector) {
  const int fd = ::open(SegmentFile(selector).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return ERROR_INVALID_SEGMENT_NUMBER;
  ::flock(fd, LOCK_SH);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  void* base = size > 0 ? ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                        : MAP_FAILED;
  if (base == MAP_FAILED) {
    ::close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  Mappings()[selector] = {fd, static_cast<std::uint8_t*>(base), static_cast<std::size_t>(size)};
  return NO_ERROR;
}

// A new zero-filled segment of a selector no live segment uses.
USHORT CreateSegment(USHORT size, SEL& selector) {
  const std::size_t bytes = size == 0 ? 0x10000 : size;
  SEL candidate = static_cast<SEL>((CurrentPid() * 7u) | 0x0007);
  for (int tries = 0; tries < 0x2000; ++tries, candidate = static_cast<SEL>(candidate + 8)) {
    if (candidate < 8) continue;
    const std::filesystem::path file = SegmentFile(candidate);
    if (Stale(candidate)) std::filesystem::remove(file);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    ::close(fd);
    if (!sized) {
      std::filesystem::remove(file);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    selector = candidate;
    return MapSegment(candidate);
  }
  return ERROR_NOT_ENOUGH_MEMORY;
}

// "\SHAREMEM\A\B" -> "A#B"; nullopt for another prefix.
std::optional<std::string> SegmentName(PCSZ name) {
  constexpr std::string_view PREFIX = "\\SHAREMEM\\";
  if (name == nullptr) return std::nullopt;
  std::string upper = dos::ToUpperAscii(name);
  if (upper.size() <= PREFIX.size() || upper.compare(0, PREFIX.size(), PREFIX) != 0) return std::nullopt;
  upper.erase(0, PREFIX.size());
  for (char& c : upper)
    if (c == '\\' || c == '/') c = '#';
  return upper;
}

// The live selector of a name; a stale name is removed and reads as none.
std::optional<SEL> NamedSelector(const std::string& name) {
  std::ifstream in(NameFile(name));
  std::string hex;
  if (!(in >> hex)) return std::nullopt;
  const SEL selector = static_cast<SEL>(std::strtoul(hex.c_str(), nullptr, 16));
  std::error_code ec;
  if (!std::filesystem::exists(SegmentFile(selector), ec) || Stale(selector)) {
    std::filesystem::remove(SegmentFile(selector), ec);
    std::filesystem::remove(NameFile(name), ec);
    return std::nullopt;
  }
  return selector;
}

}  // namespace
}  // namespace os2::detail

using namespace os2::detail;

USHORT DosAllocShrSeg(USHORT size, PCSZ name, PSEL selector) {
  if (selector == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<std::string> segmentName = SegmentName(name);
  if (!segmentName) return ERROR_INVALID_NAME;
  std::lock_guard lock(g_mutex);
  TFolderLock folder;
  if (NamedSelector(*segmentName)) return ERROR_ALREADY_EXISTS;
  SEL created = 0;
  if (USHORT rc = CreateSegment(size, created); rc != NO_ERROR) return rc;
  std::ofstream(NameFile(*segmentName)) << Hex(created) << "\n";
  *selector = created;
  return NO_ERROR;
}

USHORT DosGetShrSeg(PCSZ name, PSEL selector) {
  if (selector == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<std::string> segmentName = SegmentName(name);
  if (!segmentName) return ERROR_INVALID_NAME;
  std::lock_guard lock(g_mutex);
  TFolderLock folder;
  const std::optional<SEL> found = NamedSelector(*segmentName);
  if (!found) return ERROR_FILE_NOT_FOUND;
  if (!Mappings().contains(*found))
    if (USHORT rc = MapSegment(*found); rc != NO_ERROR) return rc;
  *selector = *found;
  return NO_ERROR;
}

USHORT DosAllocSeg(USHORT size, PSEL selector, USHORT /*flags*/) {
  if (selector == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(g_mutex);
  TFolderLock folder;
  return CreateSegment(size, *selector);
}

USHORT DosGiveSeg(SEL selector, PID recipient, PSEL recipientSelector) {
  if (recipientSelector == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(g_mutex);
  if (!Mappings().contains(selector)) return ERROR_INVALID_SEGMENT_NUMBER;
  if (HostProcessOf(recipient) == 0) return ERROR_INVALID_PARAMETER;
  TFolderLock folder;
  char marker[32];
  std::snprintf(marker, sizeof marker, "G.%04X.%04X", selector, recipient);
  std::ofstream(Folder("seg") / marker) << "\n";
  *recipientSelector = selector;
  return NO_ERROR;
}

USHORT DosFreeSeg(SEL selector) {
  std::lock_guard lock(g_mutex);
  auto it = Mappings().find(selector);
  if (it == Mappings().end()) return ERROR_INVALID_SEGMENT_NUMBER;
  TFolderLock folder;
  ::munmap(it->second.base, it->second.size);
  ::close(it->second.fd);
  Mappings().erase(it);
  // The last holder takes the segment and its name away.
  if (Stale(selector)) {
    std::error_code ec;
    std::filesystem::remove(SegmentFile(selector), ec);
    for (const auto& entry : std::filesystem::directory_iterator(Folder("seg"), ec)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("N.", 0) != 0) continue;
      std::ifstream in(entry.path());
      std::string hex;
      if (in >> hex && std::strtoul(hex.c_str(), nullptr, 16) == selector) std::filesystem::remove(entry.path(), ec);
    }
  }
  return NO_ERROR;
}

void* MAKEP(SEL selector, USHORT offset) {
  std::lock_guard lock(g_mutex);
  auto it = Mappings().find(selector);
  if (it == Mappings().end()) {
    // A segment given to this process is mapped on first use.
    TFolderLock folder;
    char marker[32];
    std::snprintf(marker, sizeof marker, "G.%04X.%04X", selector, CurrentPid());
    std::error_code ec;
    if (!std::filesystem::exists(Folder("seg") / marker, ec) || MapSegment(selector) != NO_ERROR) return nullptr;
    std::filesystem::remove(Folder("seg") / marker, ec);
    it = Mappings().find(selector);
  }
  if (offset > it->second.size) return nullptr;
  return it->second.base + offset;
}

SEL SELECTOROF(const void* address) {
  std::lock_guard lock(g_mutex);
  const auto* byte = static_cast<const std::uint8_t*>(address);
  for (const auto& [selector, mapping] : Mappings())
    if (byte >= mapping.base && byte < mapping.base + mapping.size) return selector;
  return 0;
}

USHORT OFFSETOF(const void* address) {
  std::lock_guard lock(g_mutex);
  const auto* byte = static_cast<const std::uint8_t*>(address);
  for (const auto& [selector, mapping] : Mappings())
    if (byte >= mapping.base && byte < mapping.base + mapping.size) return static_cast<USHORT>(byte - mapping.base);
  return 0;
}
