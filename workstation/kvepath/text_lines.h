// Lines of a command file, read whole and written back with the line ends they came with.
//
// A line is handed out ending in "\n" whatever it ended with on disk (CR LF, LF, or nothing at
// the end of the file), and written back with its own ending. A Ctrl-Z ends the text, as DOS
// text files end; the Ctrl-Z and everything after it are kept and written back last, so a line
// appended to the text still lies before it.
#pragma once

#include <string>

#include "workstation/kvepath/edit_files.h"

namespace kvepath {

enum class TLineEnd { CrLf, Lf, None };

struct TTextLine {
  std::string text;  // ends with "\n"
  TLineEnd end = TLineEnd::CrLf;
};

class TLineReader {
 public:
  explicit TLineReader(TEditFile& file) : file_(file) {}
  // `got` is false at the end of the text.
  dos::DosResult ReadLine(TTextLine& line, bool& got);
  // What followed the end of the text (from a Ctrl-Z on), once ReadLine has reported the end.
  dos::DosResult ReadTail(std::string& tail);

 private:
  dos::DosResult Fill();

  TEditFile& file_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool endOfFile_ = false;
};

class TLineWriter {
 public:
  explicit TLineWriter(TEditFile& file) : file_(file) {}
  dos::DosResult WriteLine(const TTextLine& line);
  // A line of the program's own, ended like the lines before it (CR LF in a file without any).
  dos::DosResult AppendLine(std::string_view text);
  dos::DosResult WriteTail(std::string_view tail) { return file_.Write(tail); }

 private:
  TEditFile& file_;
  TLineEnd style_ = TLineEnd::CrLf;
  bool unterminated_ = false;  // the last line written had no line end
};

}  // namespace kvepath
