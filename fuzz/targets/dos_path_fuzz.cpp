// DOS path resolution and the file operations on any paths, with the property the layer keeps:
// nothing outside a drive's root is touched. Drive F: holds folders and a link that leads out of
// it; after every operation each path a resolve gave lies inside its drive's root, and the world
// outside the drives (the "outside" folder and the layers' own files) is as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_world.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace {

using fuzzsupport::TFuzzWorld;

constexpr std::string_view SECRET = "outside the drive";

// Both paths are resolved through their links first, so a path that runs through LINK is judged by
// where it ends. The weak form accepts a tail that does not exist yet, which Create resolves need.
// A path that cannot be resolved counts as not inside.
bool Inside(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path base = fs::weakly_canonical(root, ec);
  auto r = real.begin();
  // Compares whole components, not characters: with root /w/F, the path /w/F/A passes, /w/FX fails
  // at its last component, and /w fails by running out first. The root itself counts as inside.
  for (auto b = base.begin(); b != base.end(); ++b, ++r)
    if (r == real.end() || *r != *b) return false;
  return true;
}

// Every path of the world that lies in no drive's root, with its size and permissions: what no DOS call may change.
std::set<std::string> OutsideState() {
  const TFuzzWorld& world = TFuzzWorld::Get();
  std::set<std::string> state;
  std::error_code ec;
  const fs::path drives = world.Folder() / "workstation" / "drives";
  auto it = fs::recursive_directory_iterator(world.Folder(), ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    // The drive folders change with every input, so neither they nor their contents may enter the
    // state. Skipping the entry is not enough: without the call below, the iterator would still
    // descend on the next increment.
    if (p == world.DriveRoot() || p == drives) {
      it.disable_recursion_pending();
      continue;
    }
    std::error_code sizeError;
    // The size follows a link to its target, while the permissions below are the link's own;
    // AddFolder takes both the same way.
    const auto bytes = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
    const auto perms = static_cast<unsigned>(it->symlink_status(sizeError).permissions());
    state.insert(p.string() + " " + std::to_string(bytes) + " " + std::to_string(perms));
  }
  return state;
}

// OutsideState() in two sums of a hash per entry: what each input is checked with, allocating
// nothing; only when they differ is the whole state taken to find what changed.
struct TFingerprint {
  // Addition and xor do not depend on order, so the fingerprint stays the same when the file
  // system lists the same entries in another order.
  std::uint64_t sum = 0, mixed = 0;
  bool operator==(const TFingerprint&) const = default;
};

// FNV-1a over the bytes, wrapping modulo 2^64. The cast keeps bytes from 0x80 up from being
// sign-extended into the upper bits.
std::uint64_t Hash(std::string_view text, std::uint64_t h = 14695981039346656037ull) {
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// Adds everything below the open `folder` to `print`, calling itself for each subfolder. `path` is
// one buffer shared by all levels: it must name `folder` on entry and is the same again on return.
// The descriptor stays the caller's to close.
void AddFolder(int folder, std::string& path, TFingerprint& print) {
  const TFuzzWorld& world = TFuzzWorld::Get();
  static const std::string drive = world.DriveRoot().string();
  static const std::string drives = (world.Folder() / "workstation" / "drives").string();
  fuzzsupport::ForEachEntry(folder, [&](const char* name, unsigned char type) {
    const std::size_t length = path.size();
    path += '/';
    path += name;
    if (path != drive && path != drives) {
      struct stat st {}, target {};
      const bool there = ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
      std::uint64_t bytes = 0;
      if (there && S_ISREG(st.st_mode)) bytes = static_cast<std::uint64_t>(st.st_size);
      if (there && S_ISLNK(st.st_mode) && ::fstatat(folder, name, &target, 0) == 0 && S_ISREG(target.st_mode))
        bytes = static_cast<std::uint64_t>(target.st_size);
      const std::uint64_t perms = there ? st.st_mode & 07777 : 0;
      std::uint64_t h = Hash(path);
      h = (h ^ bytes) * 1099511628211ull;
      h = (h ^ perms) * 1099511628211ull;
      // Multiplication carries bits only upward, so the high half is folded down before the hash
      // is summed.
      h ^= h >> 29;
      print.sum += h;
      print.mixed ^= h * 0x9E3779B97F4A7C15ull;
      // A link has its own type, so the walk never follows one out of the tree or into a loop.
      if (type == DT_DIR) {
        const int inner = fuzzsupport::OpenDirectoryAt(folder, name);
        if (inner >= 0) {
          AddFolder(inner, path, print);
          ::close(inner);
        }
      }
    }
    path.resize(length);
  });
}

TFingerprint OutsideFingerprint() {
  static std::string path;
  path = TFuzzWorld::Get().Folder().string();
  TFingerprint print;
  const int top = fuzzsupport::OpenDirectoryAt(AT_FDCWD, path.c_str());
  if (top < 0) return print;
  AddFolder(top, path, print);
  ::close(top);
  return print;
}

void PrepareDrive() {
  const TFuzzWorld& world = TFuzzWorld::Get();
  // The folders stay from one input to the next while no input has changed them into something else.
  static constexpr std::string_view FOLDERS[] = {"KELVAN\\JOBS", "A\\B"};
  world.ClearDriveKeeping(FOLDERS);
  // Files and links come after the clearing, which leaves even the kept folders empty. The second
  // link needs folder A to exist already.
  world.Plant("KELVAN\\JOBS\\SD0001.JCF", "job");
  world.Plant("A\\B\\FILE.TXT", "file");
  std::error_code ec;
  fs::create_directory_symlink(world.Outside(), world.DriveRoot() / "LINK", ec);
  fs::create_symlink(world.Outside() / "SECRET.TXT", world.DriveRoot() / "A" / "SECRET.TXT", ec);
}

// A refused path is a correct answer, so only a successful resolve is checked. The drive must be
// known to exist before its root is read.
void CheckResolve(std::string_view path, dos::ResolveFor mode) {
  dos::ResolvedPath resolved;
  if (dos::ResolvePath(path, resolved, mode) != dos::DOS_OK) return;
  KV_FUZZ_CHECK(resolved.drive != 0, "a volume path resolved without a resolver: " + std::string(path));
  const auto drive = dos::QueryDrive(resolved.drive);
  KV_FUZZ_CHECK(drive.has_value(), "resolved to a drive that is not there: " + std::string(path));
  KV_FUZZ_CHECK(Inside(resolved.hostPath, drive->root),
                "\"" + std::string(path) + "\" resolved to " + resolved.hostPath.string());
  KV_FUZZ_CHECK(resolved.dosPath.size() >= 2 && resolved.dosPath[0] == resolved.drive && resolved.dosPath[1] == ':',
                "a canonical path without its drive: " + resolved.dosPath);
}

// The low part of the byte picks the call and its upper bits double as arguments: 0x85 is 133, and
// 133 % 12 = 1, a create with the flag set; 0x36 is 54, giving case 6 with attributes 3. Most
// results are ignored, since any error code is allowed.
void RunOperation(std::uint8_t operation, const std::string& first, const std::string& second) {
  dos::TDosFile file;
  std::size_t count = 0;
  char buffer[64];
  std::uint16_t word = 0, other = 0;
  switch (operation % 12) {
    case 0:
      if (dos::OpenFile(first, dos::OPEN_READ_WRITE | dos::SHARE_DENY_NONE, file) == dos::DOS_OK) {
        file.Read(buffer, sizeof buffer, count);
        file.Write("x", 1, count);
      }
      break;
    case 1:
      if (dos::CreateFile(first, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, (operation & 0x80) != 0, file) == dos::DOS_OK)
        file.Write("new", 3, count);
      break;
    case 2: dos::MakeDirectory(first); break;
    case 3: dos::RemoveDirectory(first); break;
    case 4: dos::DeleteFile(first); break;
    case 5: dos::RenameFile(first, second); break;
    case 6: dos::SetFileAttributes(first, static_cast<std::uint16_t>(operation >> 4)); break;
    case 7: dos::GetFileAttributes(first, word); break;
    case 8: dos::SetFileDateTime(first, 0x5A21, 0x6000); break;
    case 9: {
      dos::TFindData find;
      // `count` starts at zero here and bounds the search to 64 steps.
      for (dos::DosResult rc = dos::FindFirst(first, 0x16, find); rc == dos::DOS_OK && count < 64; ++count)
        rc = dos::FindNext(find);
      break;
    }
    case 10: {
      if (dos::ChangeDirectory(first) != dos::DOS_OK) break;
      std::string current;
      KV_FUZZ_CHECK(dos::GetCurrentDirectory(0, current) == dos::DOS_OK, "no current directory after a change");
      CheckResolve(current.empty() ? "." : current, dos::ResolveFor::Existing);
      // A relative second path is now resolved from the folder just entered.
      CheckResolve(second, dos::ResolveFor::Create);
      break;
    }
    default: dos::GetFileDateTime(first, word, other); break;
  }
}

}  // namespace

// Input: an operation byte, then the first path up to a NUL, then the second.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TFuzzWorld& world = TFuzzWorld::Get();
  // Taken once, on the first input, after the secret file and the drive are in place; the
  // fingerprint below must follow it to describe the same state.
  static const std::set<std::string> before = [&] {
    fuzzsupport::WriteHostFile(world.Outside() / "SECRET.TXT", SECRET);
    PrepareDrive();
    return OutsideState();
  }();
  static const TFingerprint printBefore = OutsideFingerprint();
  PrepareDrive();
  fuzzsupport::TFuzzInput input(data, size);
  const std::uint8_t operation = input.U8();
  const std::string first = input.Until('\0');
  const std::string second = input.Rest();

  CheckResolve(first, dos::ResolveFor::Existing);
  CheckResolve(first, dos::ResolveFor::Create);
  RunOperation(operation, first, second);
  // Repeated because the operation may have moved the current directory or replaced a folder on
  // the path.
  CheckResolve(first, dos::ResolveFor::Create);

  const bool same = OutsideFingerprint() == printBefore;
  const std::set<std::string> after = same ? std::set<std::string>() : OutsideState();
  if (!same && after != before) {
    std::string changed;
    // Entries carry size and permissions, so a file grown from 17 to 18 bytes is listed twice,
    // once as "now" and once as "was".
    for (const std::string& entry : after)
      if (!before.contains(entry)) changed += "\n  now: " + entry;
    for (const std::string& entry : before)
      if (!after.contains(entry)) changed += "\n  was: " + entry;
    fuzzsupport::Fail(__FILE__, __LINE__, "nothing outside the drives changes",
                      "operation " + std::to_string(operation % 12) + " on \"" + first + "\", \"" + second + "\"" + changed);
  }
  // The state holds sizes, not contents: 17 other bytes written over the 17 of SECRET would leave
  // it equal, so the text is compared too.
  KV_FUZZ_CHECK(fuzzsupport::ReadHostFile(world.Outside() / "SECRET.TXT") == SECRET, "the file outside the drive was written");
  return 0;
}
