// kvepath's command line and command files from any bytes. The arguments are parsed (and the
// names they give located, which touches nothing); the text is copied line by line unchanged,
// which must give back the file byte for byte, and then edited as the parsed request asks, into
// files of the fuzz drive whatever names the command line gave.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/arguments.h"
#include "fuzz/support/fuzz_world.h"
#include "workstation/kvepath/command_line.h"
#include "workstation/kvepath/edit_files.h"
#include "workstation/kvepath/exit_codes.h"
#include "workstation/kvepath/setting_editor.h"
#include "workstation/kvepath/text_lines.h"

namespace {

using fuzzsupport::TFuzzWorld;

// Copies F:\IN.BAT to F:\OUT.BAT through the line reader and writer, each line handed to the
// editor when there is one. The editor's exit code, or EXIT_EDITED.
int CopyLines(kvepath::TSettingEditor* editor) {
  kvepath::TFileLocation input, output;
  KV_FUZZ_CHECK(kvepath::LocateFile("F:\\IN.BAT", input) == dos::DOS_OK, "the input is not found");
  KV_FUZZ_CHECK(kvepath::LocateFile("F:\\OUT.BAT", output) == dos::DOS_OK, "the output is not found");
  kvepath::TEditFile in, out;
  KV_FUZZ_CHECK(in.OpenForReading(input) == dos::DOS_OK, "the input does not open");
  KV_FUZZ_CHECK(out.CreateForWriting(output) == dos::DOS_OK, "the output is not made");
  kvepath::TLineReader reader(in);
  kvepath::TLineWriter writer(out);
  kvepath::TTextLine line;
  for (bool got = true;;) {
    KV_FUZZ_CHECK(reader.ReadLine(line, got) == dos::DOS_OK, "a line read failed");
    if (!got) break;
    KV_FUZZ_CHECK(!line.text.empty() && line.text.back() == '\n', "a line handed out without its \\n");
    if (editor != nullptr) editor->EditLine(line.text);
    KV_FUZZ_CHECK(writer.WriteLine(line) == dos::DOS_OK, "a line write failed");
  }
  int code = kvepath::EXIT_EDITED;
  if (editor != nullptr) {
    const kvepath::TSettingEditor::TOutcome outcome = editor->Finish();
    code = outcome.code;
    if (code == kvepath::EXIT_EDITED && outcome.appendedLine)
      KV_FUZZ_CHECK(writer.AppendLine(*outcome.appendedLine) == dos::DOS_OK, "the appended line failed");
  }
  std::string tail;
  KV_FUZZ_CHECK(reader.ReadTail(tail) == dos::DOS_OK, "the tail read failed");
  KV_FUZZ_CHECK(writer.WriteTail(tail) == dos::DOS_OK, "the tail write failed");
  in.Close();
  out.Close();
  return code;
}

}  // namespace

// Input: the argument count and the arguments up to NULs, then the command file's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TFuzzWorld& world = TFuzzWorld::Get();
  world.ClearDrive();
  fuzzsupport::TFuzzInput input(data, size);
  const std::vector<std::string> arguments = fuzzsupport::TakeArguments(input, 8);
  const std::string text = input.Rest();
  world.Plant("IN.BAT", text);

  kvepath::TEditRequest request;
  const int parsed = kvepath::ParseCommandLine(arguments, request);
  if (parsed == kvepath::EXIT_EDITED) {
    KV_FUZZ_CHECK(!request.path.empty() && !request.variable.empty(), "a complete request without a path or variable");
    kvepath::TFileLocation located;
    kvepath::LocateFile(request.inFile, located);
    kvepath::LocateFile(request.outFile, located);
  }

  CopyLines(nullptr);
  KV_FUZZ_CHECK(fuzzsupport::ReadHostFile(world.Host("OUT.BAT")) == text, "lines copied unchanged do not give the file back");
  if (parsed == kvepath::EXIT_EDITED) {
    kvepath::TSettingEditor editor(request);
    CopyLines(&editor);
  }
  return 0;
}
