// The event log viewer's reading of a log file from any bytes, in blocks of any size: the
// control's text breaks every line with CR LF and holds no NUL, the line starts of both forms
// climb, and a purge never counts past what was read nor selects past the text.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "scheduler/log_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::TFuzzInput input(data, size);
  const std::size_t block = 1 + input.U8() % 64;
  const std::string file = input.Rest();
  planr::TLogLines lines;
  planr::TLogTextConverter converter(lines);
  std::string text;
  for (std::size_t at = 0; at < file.size(); at += block)
    text += converter.Convert(file.data() + at, std::min(block, file.size() - at));
  lines.controlLength = text.size();
  KV_FUZZ_CHECK(converter.ControlLength() == text.size(), "the control's length miscounted");
  KV_FUZZ_CHECK(lines.fileBytes == file.size(), "the file's bytes miscounted");
  KV_FUZZ_CHECK(text.find('\0') == std::string::npos, "a NUL in the control");
  for (std::size_t i = 0; i < text.size(); ++i)
    KV_FUZZ_CHECK(text[i] != '\n' || (i > 0 && text[i - 1] == '\r'), "a line end without its CR");
  KV_FUZZ_CHECK(lines.controlStarts.size() == lines.fileStarts.size(), "the two forms' lines differ");
  for (std::size_t i = 1; i < lines.controlStarts.size(); ++i) {
    KV_FUZZ_CHECK(lines.controlStarts[i] > lines.controlStarts[i - 1] && lines.fileStarts[i] > lines.fileStarts[i - 1],
                  "line starts that do not climb");
    KV_FUZZ_CHECK(text.compare(lines.controlStarts[i] - 2, 2, "\r\n") == 0 && file[lines.fileStarts[i] - 1] == '\n',
                  "a line start not after a line end");
  }
  for (std::size_t position = 0; position <= text.size(); position += 1 + position / 4) {
    std::size_t end = 0;
    const std::uint32_t bytes = lines.BytesThroughLineOf(position, end);
    KV_FUZZ_CHECK(bytes <= file.size() && end <= text.size() && end >= position, "a purge past the log");
  }
  return 0;
}
