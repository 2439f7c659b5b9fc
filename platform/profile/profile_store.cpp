// Reading and atomically rewriting profile files through the DOS layer (see profile_store.h).
//
// The rewrite is a host-level step inside this layer: the DOS layer names and checks the file,
// then the twin "<NAME>.~new" (no DOS name, so no DOS program sees it) is written in the same
// directory and renamed over the file while the directory is locked with flock.
#include "platform/profile/profile_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/dos.h"

namespace profile {
namespace {

class TDirectoryLock {
 public:
  explicit TDirectoryLock(const std::string& directory)
      : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~TDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the flock
  }
  TDirectoryLock(const TDirectoryLock&) = delete;
  TDirectoryLock& operator=(const TDirectoryLock&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the twin and renames it over `name` inside the locked directory.
bool ReplaceFile(int directoryFd, const std::string& name, const std::string& text) {
  const std::string twin = name + ".~new";
  mode_t mode = 0666;  // narrowed by the umask for a new file
  struct stat st {};
  if (::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) mode = st.st_mode & 07777;
  int fd = ::openat(directoryFd, twin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::renameat(directoryFd, twin.c_str(), directoryFd, name.c_str()) == 0;
  if (!ok) ::unlinkat(directoryFd, twin.c_str(), 0);
  return ok;
}

// A missing file reads as empty.
bool ReadWholeFile(std::string_view dosPath, std::string& text) {
  dos::TDosFile file;
  dos::DosResult rc = dos::OpenFile(dosPath, dos::OPEN_READ | dos::SHARE_DENY_NONE, file);
  if (rc == dos::DOSERR_FILE_NOT_FOUND || rc == dos::DOSERR_PATH_NOT_FOUND) return true;
  if (rc != dos::DOS_OK) return false;
  char chunk[4096];
  for (;;) {
    std::size_t got = 0;
    if (file.Read(chunk, sizeof chunk, got) != dos::DOS_OK) return false;
    if (got == 0) break;
    text.append(chunk, got);
  }
  return file.Close() == dos::DOS_OK;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool IsStorableSection(std::string_view name) { return !HasLineBreak(name) && name.find(']') == std::string_view::npos; }

bool IsStorableKey(std::string_view name) {
  name = TrimBlanks(name);
  return !name.empty() && name.front() != '[' && name.front() != ';' && !HasLineBreak(name) &&
         name.find('=') == std::string_view::npos;
}

// Stores a name list ("A\0B\0\0") cut to the room; returns the bytes before its closing NUL.
std::size_t StoreList(const std::vector<std::string>& names, char* out, std::size_t room) {
  if (names.empty()) {  // two NULs where they fit, so a reader of either convention stops
    out[0] = 0;
    if (room > 1) out[1] = 0;
    return 0;
  }
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list += '\0';
  }
  list += '\0';
  if (list.size() <= room) {
    std::memcpy(out, list.data(), list.size());
    return list.size() - 1;
  }
  if (room == 1) {
    out[0] = 0;
    return 0;
  }
  std::memcpy(out, list.data(), room - 2);
  out[room - 2] = 0;
  out[room - 1] = 0;
  return room - 2;
}

std::size_t StoreText(std::string_view text, char* out, std::size_t room) {
  std::size_t n = text.size() < room - 1 ? text.size() : room - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return n;
}

}  // namespace

bool LoadProfile(std::string_view dosPath, TIniDocument& doc) {
  std::string text;
  if (!ReadWholeFile(dosPath, text)) return false;
  doc = TIniDocument::Parse(text);
  return true;
}

bool EditProfile(std::string_view dosPath, std::string_view homeDirectory,
                 const std::function<bool(TIniDocument&)>& edit) {
  // Another process may make the directory at the same moment: what counts is that it is there.
  dos::ResolvedPath home;
  if (!homeDirectory.empty() && dos::ResolvePath(homeDirectory, home) != dos::DOS_OK &&
      dos::MakeDirectory(homeDirectory) != dos::DOS_OK && dos::ResolvePath(homeDirectory, home) != dos::DOS_OK)
    return false;

  dos::ResolvedPath target;
  if (dos::ResolvePath(dosPath, target, dos::ResolveFor::Create) != dos::DOS_OK || target.isDirectory) {
    TIniDocument empty;
    return !edit(empty);  // deleting from a file that cannot be there is done already
  }
  if (target.exists) {
    std::uint16_t attributes = 0;
    if (dos::GetFileAttributes(target.dosPath, attributes) != dos::DOS_OK || (attributes & dos::ATTR_READONLY) != 0)
      return false;
  }

  TDirectoryLock lock(target.hostPath.parent_path().string());
  if (lock.Fd() < 0) return false;
  TIniDocument doc;
  if (!LoadProfile(target.dosPath, doc)) return false;
  if (!edit(doc)) return true;
  return ReplaceFile(lock.Fd(), target.hostPath.filename().string(), doc.Serialize());
}

TQueryAnswer QueryProfileString(std::string_view dosPath, const char* app, const char* key, const char* def,
                                char* out, std::size_t room) {
  TQueryAnswer answer;
  if (out == nullptr || room == 0) return answer;
  TIniDocument doc;
  const bool loaded = LoadProfile(dosPath, doc);  // an unreadable file answers like an empty one
  answer.stored = true;
  if (app == nullptr || key == nullptr) {
    std::vector<std::string> names;
    if (loaded) names = app == nullptr ? doc.SectionNames() : doc.KeyNames(app);
    answer.found = !names.empty();
    answer.length = StoreList(names, out, room);
    return answer;
  }
  std::optional<std::string> value = loaded ? doc.Find(app, key) : std::nullopt;
  answer.found = value.has_value();
  if (!value && def == nullptr) {
    out[0] = 0;
    answer.stored = false;
    return answer;
  }
  answer.length = StoreText(value ? std::string_view(*value) : std::string_view(def), out, room);
  return answer;
}

std::optional<std::string> QueryProfileValue(std::string_view dosPath, const char* app, const char* key) {
  TIniDocument doc;
  if (app == nullptr || key == nullptr || !LoadProfile(dosPath, doc)) return std::nullopt;
  return doc.Find(app, key);
}

bool WriteProfileEntry(std::string_view dosPath, std::string_view homeDirectory, const char* app,
                       const char* key, const char* value) {
  if (app == nullptr || !IsStorableSection(app)) return false;
  if (key != nullptr && !IsStorableKey(key)) return false;
  std::string_view cut = value != nullptr ? std::string_view(value) : std::string_view();
  cut = cut.substr(0, cut.find_first_of("\r\n"));
  const bool adding = key != nullptr && value != nullptr;
  return EditProfile(dosPath, adding ? homeDirectory : std::string_view(), [&](TIniDocument& doc) {
    if (key == nullptr) return doc.DeleteSection(app);
    if (value == nullptr) return doc.DeleteKey(app, key);
    if (doc.Find(app, key) == std::string(TrimBlanks(cut))) return false;  // already so
    doc.Set(app, key, cut);
    return true;
  });
}

}  // namespace profile
