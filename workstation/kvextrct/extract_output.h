// The extract's output file, replaced whole: lines go into a new file beside the target, which
// takes the target's name only when the extract has completed, so a failed run leaves the
// previous output as it was. Lines end with CR LF, as text files of the workstation do, and are
// written whole whatever their length.
//
// The name is a DOS path on the workstation ("C:\OUT\X.CSV", "SYS:X", "\X.CSV", "X.CSV" on the
// current drive and directory), resolved through platform/dos, so it never leaves the
// workstation's drives; the NUL device takes the lines and keeps none.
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
  bool nul_ = false;
  std::string pending_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
};

}  // namespace kvextrct
