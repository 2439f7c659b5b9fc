// DOS path resolution: drive or volume, current directory, ".." and case-insensitive lookup.
//
// A path is first made absolute on its drive and its "." and ".." taken away as text ("..",
// above the root is access denied, never the root again); then each component is looked up in
// the real directory reached so far: the exact name if it exists, else the first name in byte
// order that equals it ignoring case. A symbolic link is followed only when its real target lies
// inside the drive's real root, and the walk goes on from that target; a link leaving the root is
// access denied, a dangling one is not found (and is never created through). The result names the
// real entry, so a later openat walk from the root with O_NOFOLLOW (OpenParent) reaches exactly it,
// and refuses if anything on the way was swapped for a link in the meantime.
//
// Limits: a component of more than 255 bytes or a path of more than 4095 is too long. Characters
// DOS never allowed in a name (control characters, wildcards, ':' past the drive) are refused.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/dos/internal.h"

namespace fs = std::filesystem;

namespace dos {
namespace detail {
namespace {

constexpr std::size_t MAX_COMPONENT = 255;
constexpr std::size_t MAX_PATH = 4095;

bool RealPath(const fs::path& path, std::string& real) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return false;
  real = resolved.get();
  return true;
}

bool IsInside(const std::string& rootReal, const std::string& real) {
  if (rootReal == "/") return true;
  return real == rootReal || (real.size() > rootReal.size() && real.compare(0, rootReal.size(), rootReal) == 0 &&
                              real[rootReal.size()] == '/');
}

std::vector<std::string> SplitBelow(const std::string& rootReal, const std::string& real) {
  std::vector<std::string> parts;
  std::size_t pos = rootReal == "/" ? 1 : rootReal.size() + 1;
  while (pos < real.size()) {
    std::size_t end = real.find('/', pos);
    if (end == std::string::npos) end = real.size();
    parts.emplace_back(real, pos, end - pos);
    pos = end + 1;
  }
  return parts;
}

fs::path Join(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path path = root;
  for (const auto& part : parts) path /= part;
  return path;
}

// The name under which `wanted` exists in `dir`: exact first, else the first case-insensitive
// match in byte order. Empty when there is none.
std::string LookupName(const fs::path& dir, const std::string& wanted) {
  struct stat st {};
  if (::lstat((dir / wanted).c_str(), &st) == 0) return wanted;
  std::unique_ptr<DIR, TDirCloser> listing(::opendir(dir.c_str()));
  if (!listing) return {};
  std::string best;
  while (const dirent* ent = ::readdir(listing.get())) {
    std::string_view name = ent->d_name;
    if (EqualsIgnoreCase(name, wanted) && (best.empty() || name < best)) best = name;
  }
  return best;
}

// Stats an entry, following a link only when its target stays inside the root.
// DOS_OK, DOSERR_FILE_NOT_FOUND (missing or dangling) or DOSERR_ACCESS_DENIED (leaves the root).
DosResult StatNoEscape(const std::string& rootReal, const fs::path& full, struct stat& st, std::string* target) {
  if (::lstat(full.c_str(), &st) != 0) return DOSERR_FILE_NOT_FOUND;
  if (!S_ISLNK(st.st_mode)) return DOS_OK;
  std::string real;
  if (!RealPath(full, real)) return DOSERR_FILE_NOT_FOUND;
  if (!IsInside(rootReal, real)) return DOSERR_ACCESS_DENIED;
  if (::stat(real.c_str(), &st) != 0) return DOSERR_FILE_NOT_FOUND;
  if (target != nullptr) *target = std::move(real);
  return DOS_OK;
}

struct TParsedPath {
  char drive = 0;
  std::string volume;
  std::vector<std::string> components;  // absolute on the drive, no "." or ".."
};

DosResult SplitInto(std::string_view text, std::vector<std::string>& components, ResolveFor mode) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\\', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (components.empty()) return DOSERR_ACCESS_DENIED;
      components.pop_back();
      continue;
    }
    if (part.size() > MAX_COMPONENT) return DOSERR_FILENAME_TOO_LONG;
    for (char c : part) {
      if (!IsForbiddenNameChar(static_cast<unsigned char>(c))) continue;
      bool last = text.find_first_not_of('\\', end) == std::string_view::npos;
      return last && mode == ResolveFor::Existing ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
    }
    components.emplace_back(part);
  }
  return DOS_OK;
}

DosResult ParsePath(std::string_view path, ResolveFor mode, TParsedPath& out, fs::path& root) {
  if (path.size() > MAX_PATH) return DOSERR_FILENAME_TOO_LONG;
  if (path.empty()) return DOSERR_PATH_NOT_FOUND;
  std::string text(path);
  for (char& c : text)
    if (c == '/') c = '\\';

  std::string_view rest = text;
  std::size_t colon = text.find(':');
  if (colon != std::string::npos && colon < text.find('\\')) {
    std::string_view driveSpec = rest.substr(0, colon);
    rest.remove_prefix(colon + 1);
    if (driveSpec.size() == 1) {
      out.drive = ToUpperAscii(driveSpec[0]);
      if (out.drive < 'A' || out.drive > 'Z') return DOSERR_INVALID_DRIVE;
    } else {
      if (driveSpec.empty()) return DOSERR_INVALID_DRIVE;
      for (char c : driveSpec)
        if (IsForbiddenNameChar(static_cast<unsigned char>(c))) return DOSERR_INVALID_DRIVE;
      out.volume = ToUpperAscii(driveSpec);
    }
  } else {
    out.drive = CurrentDrive();
  }

  if (out.drive != 0) {
    if (!DriveRoot(out.drive, root)) return DOSERR_INVALID_DRIVE;
  } else if (!ResolveVolume(out.volume, root)) {
    return DOSERR_INVALID_DRIVE;
  }

  bool absolute = !rest.empty() && rest.front() == '\\';
  if (!absolute && out.drive != 0)
    if (DosResult rc = SplitInto(CurrentDirectoryOf(out.drive), out.components, ResolveFor::Existing); rc != DOS_OK)
      return rc;
  if (DosResult rc = SplitInto(rest, out.components, mode); rc != DOS_OK) return rc;

  std::size_t total = 3;
  for (const auto& c : out.components) total += c.size() + 1;
  return total > MAX_PATH ? DOSERR_FILENAME_TOO_LONG : DOS_OK;
}

}  // namespace

bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0; }

DosResult Resolve(std::string_view path, ResolveFor mode, TResolvedEntry& out) {
  out = TResolvedEntry{};
  TParsedPath parsed;
  fs::path root;
  if (DosResult rc = ParsePath(path, mode, parsed, root); rc != DOS_OK) return rc;

  std::string rootReal;
  if (!RealPath(root, rootReal) || ::stat(rootReal.c_str(), &out.st) != 0 || !S_ISDIR(out.st.st_mode))
    return DOSERR_INVALID_DRIVE;
  out.rootReal = rootReal;

  std::string dosPath = parsed.drive != 0 ? std::string(1, parsed.drive) + ":" : parsed.volume + ":";
  fs::path dir = out.rootReal;
  bool exists = true;
  for (std::size_t i = 0; i < parsed.components.size(); ++i) {
    const bool last = i + 1 == parsed.components.size();
    const DosResult missing = last ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
    std::string name = LookupName(dir, parsed.components[i]);
    DosResult rc = DOSERR_FILE_NOT_FOUND;
    std::string target;
    if (!name.empty()) rc = StatNoEscape(rootReal, dir / name, out.st, &target);
    if (rc == DOSERR_ACCESS_DENIED) return rc;
    if (rc != DOS_OK) {
      if (!last || mode != ResolveFor::Create) return missing;
      struct stat link {};
      if (!name.empty() && ::lstat((dir / name).c_str(), &link) == 0) return DOSERR_ACCESS_DENIED;  // dangling link
      name = ToUpperAscii(parsed.components[i]);
      out.real.push_back(name);
      exists = false;
    } else if (!target.empty()) {
      out.real = SplitBelow(rootReal, target);
    } else {
      out.real.push_back(name);
    }
    if (exists && !last && !S_ISDIR(out.st.st_mode)) return DOSERR_PATH_NOT_FOUND;
    dosPath += '\\';
    dosPath += name;
    dir = Join(out.rootReal, out.real);
  }
  if (parsed.components.empty()) dosPath += '\\';

  out.pub.drive = parsed.drive;
  out.pub.dosPath = std::move(dosPath);
  out.pub.hostPath = Join(out.rootReal, out.real);
  out.pub.exists = exists;
  out.pub.isDirectory = exists && S_ISDIR(out.st.st_mode);
  if (!exists) out.st = {};
  return DOS_OK;
}

DosResult OpenParent(const TResolvedEntry& entry, TFd& parent, std::string& leaf) {
  if (entry.real.empty()) return DOSERR_ACCESS_DENIED;
  TFd dir(::open(entry.rootReal.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return DOSERR_INVALID_DRIVE;
  for (std::size_t i = 0; i + 1 < entry.real.size(); ++i) {
    TFd next(::openat(dir.Get(), entry.real[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) {
      // A link or file where the resolution saw a directory: something changed it on the way.
      if (errno == ENOTDIR || errno == ELOOP) return DOSERR_ACCESS_DENIED;
      DosResult rc = FromErrno(errno, DOSERR_PATH_NOT_FOUND);
      return rc == DOSERR_FILE_NOT_FOUND ? DosResult{DOSERR_PATH_NOT_FOUND} : rc;
    }
    dir = std::move(next);
  }
  parent = std::move(dir);
  leaf = entry.real.back();
  return DOS_OK;
}

bool StatEntryInside(const fs::path& rootReal, const fs::path& dirReal, const std::string& name, struct stat& st) {
  return StatNoEscape(rootReal.string(), dirReal / name, st, nullptr) == DOS_OK;
}

}  // namespace detail

DosResult ResolvePath(std::string_view path, ResolvedPath& out, ResolveFor mode) {
  detail::TResolvedEntry entry;
  DosResult rc = detail::Resolve(path, mode, entry);
  if (rc == DOS_OK) out = std::move(entry.pub);
  return rc;
}

}  // namespace dos
