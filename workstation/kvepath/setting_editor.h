// The edit of one environment setting, applied line by line to a command file.
//
// Every line handed in ends with "\n" and leaves with one. The editor decides which lines define
// the variable, edits every one of them, and keeps the result that the program will end with.
#pragma once

#include <optional>
#include <string>

#include "workstation/kvepath/command_line.h"

namespace kvepath {

class TSettingEditor {
 public:
  explicit TSettingEditor(const TEditRequest& request);

  // Edits the line in place when it defines the variable; other lines are left alone.
  void EditLine(std::string& line);

  struct TOutcome {
    int code = 0;                             // exit code of the whole edit
    std::optional<std::string> appendedLine;  // "SET var=path\n" when no line defined it
  };
  // Called once after the last line.
  TOutcome Finish() const;

 private:
  // Index just past the variable's word when the line defines the variable.
  std::optional<std::size_t> FindDefinition(const std::string& line) const;
  void AddTo(std::string& line, std::size_t valueStart);
  void SetIn(std::string& line, std::size_t valueStart);
  void RemoveFrom(std::string& line, std::size_t valueStart);

  TEditFunction function_;
  std::string variable_;
  std::string path_;
  bool edited_ = false;  // some line was changed (add, set) or lost an entry (remove)
  int result_ = 0;
};

}  // namespace kvepath
