// The extract's output file, replaced whole: lines go into a new file beside the target, which
// takes the target's name only when the extract has completed, so a failed run leaves the
// previous output as it was. Lines end with CR LF, as text files of the workstation do, and are
// written whole whatever their length.
//
// A name with a drive or volume ("C:\OUT\X.CSV", "SYS:X") or a leading "\" is a DOS path through
// platform/dos; any other name is relative to the host's current directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kvextrct {

class TExtractOutput {
 public:
  TExtractOutput() = default;
  ~TExtractOutput();  // an output not committed is discarded
  TExtractOutput(const TExtractOutput&) = delete;
  TExtractOutput& operator=(const TExtractOutput&) = delete;

  bool Create(std::string_view name);
  bool WriteLine(std::string_view line);
  // Puts the new file in the target's place; false (and nothing replaced) when that fails.
  bool Commit();
  void Discard();

 private:
  bool Flush();

  int fd_ = -1;
  bool failed_ = false;
  std::string pending_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
};

}  // namespace kvextrct
