// kvmkimage: lays down the installation image, the distribution diskettes DISK1, DISK2 and DISK3,
// from the installer's own file lists. Every file of the lists the installer copies into the
// image is put on the diskette of its list, under the list's name: a built program or library of
// ours named in the manifest, a data file of installer/image/data, a sample package record made
// here, or, where the system has no file of its own for the name, a short text that says what the
// name stands for. Files are compressed in the expansion library's format except the installer's
// own (it runs from the diskette) and programs too large to be worth it.
//
// usage: kvmkimage OUTDIR MANIFEST DATADIR
//   MANIFEST: lines "LIST\PATH=host file" for the built programs and libraries.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/job_records.h"
#include "installer/client_config.h"
#include "installer/file_tree.h"
#include "installer/image/lz_compress.h"
#include "platform/codec/codec.h"

namespace fs = std::filesystem;

namespace {

using installer::FileListId;

// The diskette each list of the first stage starts on: a list missing from the diskette in the
// drive is what makes the installer ask for the next one, so the diskettes follow the copy order.
int DiskOf(FileListId list) {
  switch (list) {
    case installer::FILE_LIST_PACKAGES:
    case installer::FILE_LIST_DOS_CODE:
    case installer::FILE_LIST_SERVER_CONFIG:
      return 2;
    case installer::FILE_LIST_OS2_CODE:
    case installer::FILE_LIST_USER_FILES:
      return 3;
    default:
      return 1;
  }
}

constexpr std::uintmax_t COMPRESS_LIMIT = 4 * 1024 * 1024;
// The image's release stamp, so that newer-only copies compare releases: 1993-03-01 12:00 local.
constexpr int RELEASE_YEAR = 1993, RELEASE_MONTH = 3, RELEASE_DAY = 1;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string HostName(std::string_view dosPath) {
  std::string name(dosPath);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string Extension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string StandIn(std::string_view path) {
  static const std::map<std::string, std::string> ROLES = {
      {"KLM", "a loadable module of the file server"},
      {"KCF", "a command file of the file server"},
      {"EXE", "a workstation program"},
      {"DLL", "a workstation library"},
      {"OVL", "an overlay of a DOS workstation program"},
      {"BAT", "a DOS command file"},
      {"CMD", "an OS/2 command file"},
      {"INS", "a network-adapter driver install file"},
      {"ARC", "an archive of sample files"},
      {"KEY", "a keystroke file of a sample package"},
      {"INI", "a profile of the Windows workstation programs"},
      {"GRP", "a Program Manager group file"},
      {"HLP", "a help file"},
      {"DAT", "a data file"},
  };
  const auto role = ROLES.find(Extension(path));
  return "Kelvaro Vantorim 3.0 installation image\r\n" + std::string(path) + " stands for " +
         (role != ROLES.end() ? role->second : std::string("a file of the product")) +
         ". The system has no file of its own for this name.\r\n";
}

template <typename R, std::size_t N>
std::string Encoded(const codec::Layout<R, N>& layout, const R& record) {
  std::string bytes(layout.size, '\0');
  codec::Encode(layout, record, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

// The sample packages: name, version, script and contents list of each package file.
struct TSample {
  const char* file;
  const char* name;
  const char* version;
  const char* stem;
};
constexpr TSample SAMPLES[] = {
    {"KR0001.JCF", "Editor", "1.1", "EDITOR"},          {"KR0002.JCF", "Office", "2.0", "OFFICE"},
    {"KR0003.JCF", "Fonts", "1.0", "FONTS"},            {"KR0004.JCF", "OS/2 Tools", "1.2", "OS2TOOLS"},
    {"KR0005.JCF", "Windows Setup", "3.1", "WINSETUP"}, {"KR0006.JCF", "Virus Scan", "2.3", "VIRSCAN"},
    {"KRADAPT.JCF", "Adapter Drivers", "1.0", "KRADAPT"},
};

bool Generated(std::string_view path, std::string& bytes) {
  const std::string name(path.substr(path.rfind('\\') + 1));
  for (const TSample& sample : SAMPLES) {
    if (name == sample.file) {
      common::JobControlRecord record;
      codec::CopyText(record.packageName, sample.name);
      codec::CopyText(record.version, sample.version);
      codec::CopyText(record.scriptPath, std::string(sample.stem) + ".KVA");
      codec::CopyText(record.contentsListPath, std::string(sample.stem) + ".SCF");
      bytes = Encoded(common::JOB_CONTROL_LAYOUT, record);
      return true;
    }
    if (name == std::string(sample.stem) + ".SCF") {
      // One file each: the sample read-me, received into the package's own directory.
      common::ContentsEntry entry;
      codec::CopyText(entry.sourceDirectory, "\\KELVAN\\PACKAGES");
      codec::CopyText(entry.fileName, "SAMPLES.TXT");
      codec::CopyText(entry.receivePath, std::string("C:\\") + sample.stem);
      codec::CopyText(entry.targetFileName, "SAMPLES.TXT");
      bytes = Encoded(common::CONTENTS_ENTRY_LAYOUT, entry);
      return true;
    }
  }
  if (name == "KVCOMCFG.KVC") {  // the empty client configuration file: its header alone
    bytes = Encoded(installer::CLIENT_CONFIG_HEADER_LAYOUT, installer::ClientConfigHeader{});
    return true;
  }
  if (name == "KVAUTO.USR" || name == "KVAPILOT.USR") {  // no server names yet
    bytes.clear();
    return true;
  }
  return false;
}

bool SetReleaseTime(const fs::path& path) {
  std::tm release{};
  release.tm_year = RELEASE_YEAR - 1900;
  release.tm_mon = RELEASE_MONTH - 1;
  release.tm_mday = RELEASE_DAY;
  release.tm_hour = 12;
  release.tm_isdst = -1;
  const std::time_t when = std::mktime(&release);
  const timespec times[2] = {{when, 0}, {when, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kvmkimage OUTDIR MANIFEST DATADIR\n";
    return 2;
  }
  const fs::path out = argv[1], data = argv[3];
  std::map<std::string, fs::path> built;
  std::ifstream manifest(argv[2]);
  for (std::string line; std::getline(manifest, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) built[line.substr(0, eq)] = line.substr(eq + 1);
  }
  std::error_code ec;
  fs::remove_all(out, ec);
  int compressed = 0, files = 0;
  for (FileListId list : installer::ImageCopyOrder()) {
    for (const char* path : installer::FileListPaths(list)) {
      std::string bytes;
      bool program = false;
      if (auto found = built.find(path); found != built.end()) {
        bytes = ReadFile(found->second);
        program = true;
        if (bytes.empty()) {
          std::cerr << "kvmkimage: " << found->second << " is missing or empty\n";
          return 1;
        }
      } else if (fs::exists(data / HostName(path))) {
        bytes = ReadFile(data / HostName(path));
      } else if (!Generated(path, bytes)) {
        bytes = StandIn(path);
      }
      const bool compress = list != installer::FILE_LIST_INSTALLER && !(program && bytes.size() > COMPRESS_LIMIT);
      if (compress) {
        const std::string name(path);
        bytes = installer::CompressLz(bytes, name.back());
        ++compressed;
      }
      const fs::path target = out / ("DISK" + std::to_string(DiskOf(list))) / HostName(path);
      fs::create_directories(target.parent_path());
      {
        std::ofstream file(target, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
          std::cerr << "kvmkimage: cannot write " << target << "\n";
          return 1;
        }
      }
      if (program) fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                   fs::perm_options::add);
      if (!SetReleaseTime(target)) {
        std::cerr << "kvmkimage: cannot stamp " << target << "\n";
        return 1;
      }
      ++files;
    }
  }
  std::cout << "kvmkimage: " << files << " files on 3 diskettes in " << out.string() << ", " << compressed
            << " of them compressed\n";
  return 0;
}
