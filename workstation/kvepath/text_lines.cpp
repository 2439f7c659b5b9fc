// Line reading and writing over an edit file. Lines may be of any length: the reader keeps
// reading until it finds the line's end.
#include "workstation/kvepath/text_lines.h"

namespace kvepath {
namespace {

constexpr std::size_t READ_BLOCK = 4096;
constexpr char CTRL_Z = '\x1a';

std::string_view EndingOf(TLineEnd end) {
  switch (end) {
    case TLineEnd::CrLf:
      return "\r\n";
    case TLineEnd::Lf:
      return "\n";
    case TLineEnd::None:
      break;
  }
  return {};
}

}  // namespace

dos::DosResult TLineReader::Fill() {
  // Drop what was handed out before reading more, so the buffer holds one line at most.
  buffer_.erase(0, position_);
  position_ = 0;
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + READ_BLOCK);
  std::size_t got = 0;
  const dos::DosResult result = file_.Read(buffer_.data() + kept, READ_BLOCK, got);
  buffer_.resize(kept + got);
  if (result == dos::DOS_OK && got == 0) endOfFile_ = true;
  return result;
}

dos::DosResult TLineReader::ReadLine(TTextLine& line, bool& got) {
  got = false;
  std::size_t searched = position_;
  for (;;) {
    const std::size_t stop = buffer_.find_first_of(std::string_view("\n\x1a", 2), searched);
    if (stop != std::string::npos && buffer_[stop] == '\n') {
      const bool crlf = stop > position_ && buffer_[stop - 1] == '\r';
      line.text.assign(buffer_, position_, stop - position_ - (crlf ? 1 : 0));
      line.text.push_back('\n');
      line.end = crlf ? TLineEnd::CrLf : TLineEnd::Lf;
      position_ = stop + 1;
      got = true;
      return dos::DOS_OK;
    }
    if (stop != std::string::npos || endOfFile_) {
      // The text ends here, at a Ctrl-Z or the end of the file, inside a line or after one.
      const std::size_t end = stop == std::string::npos ? buffer_.size() : stop;
      if (end == position_) return dos::DOS_OK;
      line.text.assign(buffer_, position_, end - position_);
      line.text.push_back('\n');
      line.end = TLineEnd::None;
      position_ = end;
      got = true;
      return dos::DOS_OK;
    }
    searched = buffer_.size() - position_;
    const dos::DosResult result = Fill();
    if (result != dos::DOS_OK) return result;
  }
}

dos::DosResult TLineReader::ReadTail(std::string& tail) {
  while (!endOfFile_) {
    const dos::DosResult result = Fill();
    if (result != dos::DOS_OK) return result;
  }
  tail.assign(buffer_, position_);
  position_ = buffer_.size();
  return dos::DOS_OK;
}

dos::DosResult TLineWriter::WriteLine(const TTextLine& line) {
  std::string_view text = line.text;
  if (text.ends_with('\n')) text.remove_suffix(1);
  dos::DosResult result = file_.Write(text);
  if (result == dos::DOS_OK) result = file_.Write(EndingOf(line.end));
  if (line.end != TLineEnd::None) style_ = line.end;
  unterminated_ = line.end == TLineEnd::None;
  return result;
}

dos::DosResult TLineWriter::AppendLine(std::string_view text) {
  if (unterminated_) {
    const dos::DosResult result = file_.Write(EndingOf(style_));
    if (result != dos::DOS_OK) return result;
  }
  return WriteLine({std::string(text), style_});
}

}  // namespace kvepath
