// kvextrct: copies selected records of the workstation's transfer log into comma-separated text.
//
// Command-line errors end the program before any file or library is touched; after that, the
// configuration block and the log library are started, the extract (or the help) runs, and the
// library is ended.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/kvlogacc.h"
#include "workstation/kvextrct/command_line.h"
#include "workstation/kvextrct/extract_help.h"
#include "workstation/kvextrct/extract_options.h"
#include "workstation/kvextrct/extract_records.h"

namespace {

// The module's version level, kept in the program's data.
[[gnu::used]] const char MODULE_DESCRIPTION[] = "KVEXTRCT Log Extract ** KVVERLEV -->02.00.01";

const char* CommandLineMessage(int code) {
  switch (code) {
    case kvextrct::EXTRACT_EXIT_BAD_KEYWORD: return "Invalid keyword used in command line, exiting\n";
    case kvextrct::EXTRACT_EXIT_BAD_DATE: return "Invalid date used in command line, exiting\n";
    case kvextrct::EXTRACT_EXIT_BAD_TIME: return "Invalid time used in command line, exiting\n";
    default: return "Invalid record number specified, exiting\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kvextrct;
  std::vector<std::string> words = TokenizeCommandLine(GetCommandLine(argc, argv));
  if (!words.empty()) words.erase(words.begin());  // the program name

  ExtractOptions options = SetExtractDefaults();
  if (int rc = ParseExtractArguments(words, options); rc != 0) {
    std::fputs(CommandLineMessage(rc), stdout);
    return rc;
  }

  wsacc::PcConfigBlock config;
  std::uint16_t rc2 = 0;
  if (wsacc::KvCfgReadPcConfig(config, wsacc::PC_CONFIG_LENGTH, rc2) != 0 || rc2 != 0) {
    std::fputs("Error getting configuration information.", stdout);
    return EXTRACT_EXIT_NO_CONFIG;
  }
  if (wsacc::KvLogInit(config, wsacc::PC_CONFIG_LENGTH, "KVLOG", rc2) != 0 || rc2 != 0) {
    std::fputs("Error initializing dll.", stdout);
    return EXTRACT_EXIT_INIT_FAILED;
  }

  int code = 0;
  if (options.help)
    ShowExtractHelp();
  else
    code = ExtractLogRecords(options);

  if ((wsacc::KvLogEnd(rc2) != 0 || rc2 != 0) && code == 0) {
    std::fputs("Error deinitializing", stdout);
    code = EXTRACT_EXIT_TERM_FAILED;
  }
  return code;
}
