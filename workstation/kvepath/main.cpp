// kvepath: edits one environment setting (by default PATH in C:\AUTOEXEC.BAT) in a command file.
//
// The edited text goes to the output's twin; only when the whole edit succeeded does the twin
// replace the output, so the input and output files are untouched by any other exit code. One
// message is printed for the exit code, an empty line for success.
#include <cstdio>
#include <string>
#include <vector>

#include "workstation/kvepath/command_line.h"
#include "workstation/kvepath/edit_files.h"
#include "workstation/kvepath/exit_codes.h"
#include "workstation/kvepath/setting_editor.h"
#include "workstation/kvepath/text_lines.h"

namespace kvepath {
namespace {

// The files of a run, from the moment they are named until the exit handler is done with them.
struct TEditRun {
  TFileLocation input;
  TFileLocation output;
  TFileLocation twin;
  TEditFile inputFile;
  TEditFile twinFile;
  bool twinCreated = false;  // only a twin of ours is ever deleted
};

int OpenFiles(const TEditRequest& request, TEditRun& run) {
  if (LocateFile(request.inFile, run.input) != dos::DOS_OK) return EXIT_INPUT_FAILED;
  if (LocateFile(request.outFile, run.output) != dos::DOS_OK) return EXIT_OUTPUT_FAILED;
  if (LocateTwin(run.input, run.output, run.twin) != dos::DOS_OK) return EXIT_OUTPUT_FAILED;
  if (run.inputFile.OpenForReading(run.input) != dos::DOS_OK) return EXIT_INPUT_FAILED;
  if (CheckReplaceable(run.output) != dos::DOS_OK) return EXIT_OUTPUT_FAILED;
  if (run.twinFile.CreateForWriting(run.twin) != dos::DOS_OK) return EXIT_OUTPUT_FAILED;
  run.twinCreated = true;
  return EXIT_EDITED;
}

int EditFile(const TEditRequest& request, TEditRun& run) {
  TSettingEditor editor(request);
  TLineReader reader(run.inputFile);
  TLineWriter writer(run.twinFile);
  TTextLine line;
  for (;;) {
    bool got = false;
    if (reader.ReadLine(line, got) != dos::DOS_OK) return EXIT_INPUT_FAILED;
    if (!got) break;
    editor.EditLine(line.text);
    if (writer.WriteLine(line) != dos::DOS_OK) return EXIT_OUTPUT_FAILED;
  }
  const TSettingEditor::TOutcome outcome = editor.Finish();
  if (outcome.code != EXIT_EDITED) return outcome.code;
  if (outcome.appendedLine && writer.AppendLine(*outcome.appendedLine) != dos::DOS_OK) return EXIT_OUTPUT_FAILED;
  std::string tail;
  if (reader.ReadTail(tail) != dos::DOS_OK) return EXIT_INPUT_FAILED;
  if (writer.WriteTail(tail) != dos::DOS_OK) return EXIT_OUTPUT_FAILED;
  return EXIT_EDITED;
}

// Closes the files and settles the output; a replacement that fails is an output failure, never
// a success.
int ReportAndCommit(int code, TEditRun& run, const std::string& programName) {
  run.inputFile.Close();
  if (run.twinFile.Close() != dos::DOS_OK && code == EXIT_EDITED) code = EXIT_OUTPUT_FAILED;
  if (run.twinCreated) {
    if (code == EXIT_EDITED && ReplaceWithTwin(run.twin, run.output) != dos::DOS_OK) code = EXIT_OUTPUT_FAILED;
    if (code != EXIT_EDITED) RemoveFile(run.twin);
  }
  const std::string message = ExitMessage(code, programName);
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return code;
}

std::string ProgramName(const char* argv0) {
  const std::string path = argv0 != nullptr ? argv0 : "";
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? "kvepath" : name;
}

}  // namespace
}  // namespace kvepath

int main(int argc, char** argv) {
  using namespace kvepath;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  TEditRequest request;
  TEditRun run;
  int code = ParseCommandLine(arguments, request);
  if (code == EXIT_EDITED) code = OpenFiles(request, run);
  if (code == EXIT_EDITED) code = EditFile(request, run);
  return ReportAndCommit(code, run, ProgramName(argc > 0 ? argv[0] : nullptr));
}
