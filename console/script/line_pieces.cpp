// The pieces both line builders share: see line_pieces.h.
#include "console/script/line_pieces.h"

#include <algorithm>
#include <cstring>

#include "console/memory_blocks.h"
#include "console/script/line_builders.h"
#include "console/script/line_library.h"

namespace script::detail {

void FinishScriptLine(const std::string& text, char* lineBuffer) {
  // Three bytes are kept back for CR, LF and the NUL, which the second copy takes from the
  // literal's own terminator.
  const std::size_t body = std::min(text.size(), SCRIPT_LINE_BUFFER_BYTES - 3);
  std::memcpy(lineBuffer, text.data(), body);
  std::memcpy(lineBuffer + body, "\r\n", 3);
}

void RunLineBuilder(LineRule rule, int type, const void* record, bool needsRecord, char* lineBuffer) {
  void* work = console::AllocBlock(FORMAT_ROOM);
  // When this test fails the buffer is left untouched, so it reads as empty only because the
  // caller filled it with zeros.
  if (work != nullptr && lineBuffer != nullptr)
    FinishScriptLine(needsRecord && record == nullptr ? std::string() : rule(type, record), lineBuffer);
  console::FreeBlock(work);
}

std::string Word(UINT id) { return LoadLineString(id, 4); }
std::string ShortWord(UINT id) { return LoadLineString(id, 3); }
std::string WordIf(bool set, UINT id) { return set ? Word(id) : std::string(); }

std::string TextLine(UINT format, const TextCommandRecord& r) {
  return FillLineFormat(format, FORMAT_ROOM, Field(r.text));
}

// A command line of the environment setting editor: mode, text, variable, input and output file.
std::string EnvironmentLine(const EnvCommandRecord& r) {
  // Any option other than the two named ones falls back to word 1001.
  const UINT mode = r.option == ENV_DELETE_TEXT ? 1018 : r.option == ENV_ADD_VARIABLE ? 1019 : 1001;
  return FillLineFormat(0, FORMAT_ROOM, Word(mode), Field(r.value), Field(r.variable), Field(r.inputFile),
                        Field(r.outputFile));
}

std::string CheckDirectoryLine(UINT format, const TextCommandRecord& r) {
  return FillLineFormat(format, FORMAT_ROOM, WordIf((r.option & CHECK_DIR_CREATE) != 0, 1003),
                        WordIf((r.option & CHECK_DIR_QUIET) != 0, 1017), Field(r.text));
}

// All options are joined into one argument, so the format needs a single conversion whichever of
// them are set. With file A.TXT and amount 10M the piece is the file name, word 1003 with =10M,
// then word 1006, each followed by a blank.
std::string DiskSpaceLine(UINT format, const DiskSpaceCommandRecord& r) {
  std::string piece;
  if (r.fileName[0] != 0) piece += Field(r.fileName) + " ";
  if (r.directory[0] != 0) piece += Field(r.directory) + " ";
  if (r.requiredSpace[0] != 0) piece += ShortWord(1003) + "=" + Field(r.requiredSpace) + " ";
  // The file name counts twice: its text opens the piece, and this word follows the amount.
  if (r.fileName[0] != 0) piece += ShortWord(1006) + " ";
  if (r.thisDirectory == 1) piece += ShortWord(1004) + " ";
  if (r.allSubdirectories == 1) piece += ShortWord(1019) + " ";
  if (r.quiet == 1) piece += ShortWord(1017);
  return FillLineFormat(format, FORMAT_ROOM, piece);
}

}  // namespace script::detail
