// What the fuzz targets share: a private DOS world that lives as long as the process, the reading
// of a fuzz input as several values, and the check that turns a broken property into a finding.
//
// The world's roots are in a fresh folder on the memory file system (/dev/shm, else the temporary
// folder): the workstation (with drive C:), the network, and drive F: mapped to a folder of its
// own, beside a folder "outside" that no DOS path may reach. Every target runs in it, so no input
// touches the user's own roots. The folder goes at exit; one left by a process that was killed is
// removed by the next world made beside it.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

class TFuzzWorld {
 public:
  // The one world of this process, made on first use.
  static TFuzzWorld& Get();

  char Letter() const { return 'F'; }
  const std::filesystem::path& Folder() const { return folder_; }
  const std::filesystem::path& DriveRoot() const { return driveRoot_; }
  const std::filesystem::path& Outside() const { return outside_; }
  // The host path of a path relative to F:'s root, written with '\' or '/'.
  std::filesystem::path Host(std::string_view relative) const;
  // Writes a file under F:'s root whole (its folders made as needed), bypassing the layers.
  void Plant(std::string_view relative, std::string_view bytes) const;
  // Empties F:'s root and makes it the current drive again at its root.
  void ClearDrive() const;
  // As ClearDrive, but the given folders (relative to F:'s root, each after its parent) stay, or
  // are made, and are left empty: the same start for every input, while the layers' knowledge of
  // a folder they reached before still holds.
  void ClearDriveKeeping(std::initializer_list<std::string_view> folders) const;

 private:
  TFuzzWorld();
  // `relative` with '/' for '\\' and no leading '/'.
  static std::string HostRelative(std::string_view relative);
  std::filesystem::path folder_;
  std::filesystem::path driveRoot_;
  std::filesystem::path outside_;
  int driveFd_ = -1;  // F:'s root, open for the world's life
};

// A host file read whole past every layer ("" when it cannot be read), and one written whole
// (its folders made when missing).
std::string ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, std::string_view bytes);

// A folder opened for reading its entries, never through a link (-1 when it cannot be opened).
int OpenDirectoryAt(int parent, const char* name);
// `type` (a DT_ value) or, where the file system gives none, the entry's own; DT_UNKNOWN when it is gone.
unsigned char EntryType(int folder, const char* name, unsigned char type);

// Calls visit(name, type) for each entry of the open folder `folder` but "." and "..", read from
// where the folder's offset stands, without allocating. An entry that is not removed meanwhile is
// visited once however the others are removed or added.
template <typename F>
void ForEachEntry(int folder, F&& visit) {
  alignas(8) char entries[4096];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
    if (got <= 0) return;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      visit(name, EntryType(folder, name, entry->d_type));
    }
  }
}

// Takes values off the front of an input; past its end every value is empty or zero.
class TFuzzInput {
 public:
  TFuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t U8();
  std::uint16_t U16();
  bool Bool() { return (U8() & 1) != 0; }
  // The bytes up to the next `separator` (dropped) or the end.
  std::string Until(char separator);
  // At most n bytes.
  std::string Take(std::size_t n);
  std::string Rest();
  bool Empty() const { return position_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Reports a broken property with the input's context and ends the process as a finding.
[[noreturn]] void Fail(const char* file, int line, const char* condition, std::string_view detail);

}  // namespace fuzzsupport

#define KV_FUZZ_CHECK(condition, detail) \
  ((condition) ? (void)0 : ::fuzzsupport::Fail(__FILE__, __LINE__, #condition, (detail)))
