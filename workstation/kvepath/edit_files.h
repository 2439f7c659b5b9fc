// The files of one edit: where a name from the command line lives, the twin the output is
// written to, and the replacement of the output by its twin.
//
// A name with a drive letter or a leading "\" is a DOS path on this workstation, opened through
// the DOS layer; any other name is a host path relative to the working directory. Both kinds
// share one set of rules: the twin never stands for the input or the output file, and the
// output is replaced by renaming the finished twin over it in one step, so the output is always
// either the old file or the whole new one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace kvepath {

struct TFileLocation {
  bool onWorkstation = false;      // a DOS path
  std::string name;                // the DOS path as resolved, or the host path as given
  std::filesystem::path hostPath;  // what the name stands for on this machine
};

// Errors are DOS error numbers for both kinds of name.
dos::DosResult LocateFile(std::string_view name, TFileLocation& location);

// The output's name with its extension made "TMP" (appended when it has none); when that would
// stand for the input or the output file, "TM1", "TM2" and so on instead.
dos::DosResult LocateTwin(const TFileLocation& input, const TFileLocation& output, TFileLocation& twin);

// Refuses (DOSERR_ACCESS_DENIED) an existing output file that is read-only.
dos::DosResult CheckReplaceable(const TFileLocation& output);

// An open file of either kind, read or written in bytes; closed on destruction.
class TEditFile {
 public:
  TEditFile() = default;
  ~TEditFile();
  TEditFile(const TEditFile&) = delete;
  TEditFile& operator=(const TEditFile&) = delete;

  dos::DosResult OpenForReading(const TFileLocation& location);
  // Creates the file, or empties one left behind.
  dos::DosResult CreateForWriting(const TFileLocation& location);
  dos::DosResult Read(char* buffer, std::size_t count, std::size_t& got);
  // Writes all of `bytes` or fails (a short write is DOSERR_DISK_FULL).
  dos::DosResult Write(std::string_view bytes);
  dos::DosResult Close();
  bool IsOpen() const { return dosFile_.IsOpen() || fd_ >= 0; }

 private:
  dos::TDosFile dosFile_;
  int fd_ = -1;  // a host file
};

// Makes the closed twin the output file: flushed to disk, given the output's permissions, and
// renamed over the output.
dos::DosResult ReplaceWithTwin(const TFileLocation& twin, const TFileLocation& output);

dos::DosResult RemoveFile(const TFileLocation& location);

}  // namespace kvepath
