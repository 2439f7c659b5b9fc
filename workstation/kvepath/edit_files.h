// The files of one edit: where a name from the command line lives, the twin the output is
// written to, and the replacement of the output by its twin.
//
// Every name is a DOS path on this workstation, as DOS resolved it: one without a drive is on the
// current drive, one without a leading "\" in that drive's current directory. The twin never
// stands for the input or the output file, and the output is replaced by the DOS layer's replace
// of it by the finished twin in one step, so the output is always either the old file or the
// whole new one, and a file another program holds is not replaced.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace kvepath {

struct TFileLocation {
  std::string name;                // the DOS path as resolved
  std::filesystem::path hostPath;  // what the name stands for on this machine
};

// Errors are DOS error numbers.
dos::DosResult LocateFile(std::string_view name, TFileLocation& location);

// The output's name with its extension made "TMP" (appended when it has none); when that would
// stand for the input or the output file, "TM1", "TM2" and so on instead.
dos::DosResult LocateTwin(const TFileLocation& input, const TFileLocation& output, TFileLocation& twin);

// Refuses (DOSERR_ACCESS_DENIED) an existing output file that is read-only.
dos::DosResult CheckReplaceable(const TFileLocation& output);

// An open file, read or written in bytes; closed on destruction.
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
  bool IsOpen() const { return dosFile_.IsOpen(); }

 private:
  dos::TDosFile dosFile_;
};

// Makes the closed twin the output file through the DOS layer's replace.
dos::DosResult ReplaceWithTwin(const TFileLocation& twin, const TFileLocation& output);

dos::DosResult RemoveFile(const TFileLocation& location);

}  // namespace kvepath
