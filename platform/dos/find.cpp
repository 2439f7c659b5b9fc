// Directory search with DOS wildcards.
//
// A pattern and a name are compared as DOS compared them: each is laid out as an 11-character
// name (8 for the base, 3 for the extension, blank-padded); in the pattern '*' fills the rest of
// its part with '?', and '?' matches any character, a blank included. So "*.*" matches every
// name, "*" and "*." only names without an extension, "KR????.JCF" also "KR01.JCF", and
// characters after '*' in a part are ignored. Names that are not 8.3 names are never matched.
//
// FindFirst takes the whole listing at once, keeps the matching names sorted case-insensitively
// (the pending list, last name first) and FindNext hands them out, skipping any that vanished
// meanwhile. "." and ".." are never returned; there are no volume labels.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "platform/dos/internal.h"

namespace dos {
namespace {

using TShortForm = std::array<char, 11>;

// Lays a name or pattern out as DOS's 11 characters; false for an empty text.
bool ToShortForm(std::string_view text, TShortForm& form) {
  form.fill(' ');
  if (text.empty()) return false;
  std::size_t dot = text.find('.');
  std::string_view parts[2] = {text.substr(0, dot), dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1)};
  std::size_t starts[2] = {0, 8}, widths[2] = {8, 3};
  for (int p = 0; p < 2; ++p) {
    std::size_t i = 0;
    for (char c : parts[p]) {
      if (c == '.' || i == widths[p]) break;
      if (c == '*') {
        for (; i < widths[p]; ++i) form[starts[p] + i] = '?';
        break;
      }
      form[starts[p] + i++] = detail::ToUpperAscii(c);
    }
  }
  return true;
}

// Hidden and system entries only when the mask asks for them, as DOS searched.
bool Wanted(const struct stat& st, std::uint16_t kept, std::uint16_t mask) {
  if ((kept & (ATTR_HIDDEN | ATTR_SYSTEM) & ~mask) != 0) return false;
  if (S_ISDIR(st.st_mode)) return (mask & ATTR_DIRECTORY) != 0;
  return S_ISREG(st.st_mode);
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  TShortForm wanted{}, have{};
  if (!detail::IsShortName(name) || !ToShortForm(pattern, wanted) || !ToShortForm(name, have)) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (wanted[i] != '?' && wanted[i] != have[i]) return false;
  return true;
}

DosResult FindFirst(std::string_view pattern, std::uint16_t attributeMask, TFindData& find) {
  find = TFindData{};
  std::string text(pattern);
  std::replace(text.begin(), text.end(), '/', '\\');
  std::size_t cut = text.find_last_of("\\:");
  std::string dirPart = cut == std::string::npos ? "." : text.substr(0, cut + 1);
  std::string namePart = cut == std::string::npos ? text : text.substr(cut + 1);

  detail::TResolvedEntry dir;
  DosResult rc = detail::Resolve(dirPart, ResolveFor::Existing, dir);
  if (rc == DOSERR_FILE_NOT_FOUND) return DOSERR_PATH_NOT_FOUND;
  if (rc != DOS_OK) return rc;
  if (!dir.pub.isDirectory) return DOSERR_PATH_NOT_FOUND;
  if (rc = detail::CheckRights(dir, detail::RightsOn::Entry, NET_RIGHT_FILE_SCAN); rc != DOS_OK) return rc;
  if (namePart.empty() || attributeMask == ATTR_VOLUME) return DOSERR_FILE_NOT_FOUND;

  // List through a descriptor reached by the link-free walk.
  detail::TFd fd;
  if (dir.real.empty()) {
    fd = detail::TFd(::open(dir.rootReal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  } else {
    detail::TFd parent;
    std::string leaf;
    if (rc = detail::OpenParent(dir, parent, leaf); rc != DOS_OK) return rc;
    fd = detail::TFd(::openat(parent.Get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  if (fd.Get() < 0) return detail::FromErrno(errno, DOSERR_PATH_NOT_FOUND);
  std::unique_ptr<DIR, detail::TDirCloser> listing(::fdopendir(fd.Get()));
  if (!listing) return detail::FromErrno(errno, DOSERR_PATH_NOT_FOUND);
  fd.Release();

  std::filesystem::path directory(dir.hostText);
  while (const dirent* ent = ::readdir(listing.get())) {
    std::string name = ent->d_name;
    struct stat st {};
    if (!MatchesWildcard(namePart, name) || !detail::StatEntryInside(dir.rootReal, directory, name, st) ||
        !Wanted(st, detail::KeptAttributes((directory / name).native()), attributeMask))
      continue;
    find.pending.push_back(std::move(name));
  }
  std::sort(find.pending.begin(), find.pending.end(),
            [](const std::string& a, const std::string& b) { return detail::LessIgnoreCase(b, a); });
  find.directory = std::move(directory);
  find.root = dir.rootReal;
  find.mask = attributeMask;
  rc = FindNext(find);
  return rc == DOSERR_NO_MORE_FILES ? DosResult{DOSERR_FILE_NOT_FOUND} : rc;
}

DosResult FindNext(TFindData& find) {
  while (!find.pending.empty()) {
    std::string name = std::move(find.pending.back());
    find.pending.pop_back();
    struct stat st {};
    const std::uint16_t kept = detail::KeptAttributes(find.directory / name);
    if (!detail::StatEntryInside(find.root, find.directory, name, st) || !Wanted(st, kept, find.mask)) continue;
    find.attributes = static_cast<std::uint16_t>((S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : ATTR_NORMAL) | kept);
    if (detail::IsReadOnly(st)) find.attributes |= ATTR_READONLY;
    detail::PackDosDateTime(st.st_mtime, find.date, find.time);
    find.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    std::size_t length = std::min(name.size(), sizeof find.name - 1);
    std::fill(std::begin(find.name), std::end(find.name), '\0');
    std::copy_n(name.begin(), length, find.name);
    return DOS_OK;
  }
  return DOSERR_NO_MORE_FILES;
}

}  // namespace dos
