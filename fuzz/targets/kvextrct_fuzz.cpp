// kvextrct's command line and transfer log from any bytes: the arguments rebuilt into the raw
// line, split into words and parsed; a line that parses runs the extract over the log into a file
// of the fuzz drive (whatever output the line named). The program's name stays the first word,
// and an extract that succeeds leaves an output whose last line is ended with CR LF.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/arguments.h"
#include "fuzz/support/fuzz_world.h"
#include "fuzz/support/quiet_stdout.h"
#include "fuzz/support/record_checks.h"
#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/kvlogacc.h"
#include "workstation/kvextrct/command_line.h"
#include "workstation/kvextrct/extract_options.h"
#include "workstation/kvextrct/extract_records.h"

// Input: the argument count and the arguments up to NULs, then the log's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  fuzzsupport::SilenceStdout();
  world.ClearDrive();
  fuzzsupport::TFuzzInput input(data, size);
  std::vector<std::string> arguments = fuzzsupport::TakeArguments(input, 12);
  arguments.insert(arguments.begin(), "kvextrct");
  const std::string log = input.Rest();

  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const std::string line = kvextrct::GetCommandLine(static_cast<int>(argv.size()), argv.data());
  std::vector<std::string> words = kvextrct::TokenizeCommandLine(line);
  KV_FUZZ_CHECK(words.size() <= kvextrct::MAX_COMMAND_WORDS, "more words than a command line holds");
  KV_FUZZ_CHECK(!words.empty() && words[0] == "KVEXTRCT", "the program name is not the first word: " + line);
  words.erase(words.begin());
  kvextrct::ExtractOptions options = kvextrct::SetExtractDefaults();
  if (kvextrct::ParseExtractArguments(words, options) != 0 || options.help) return 0;

  for (std::size_t at = 0; at + wsacc::LOG_RECORD_LENGTH <= log.size(); at += wsacc::LOG_RECORD_LENGTH) {
    const wsacc::LogRecord record = fuzzsupport::CheckRecordCodec(
        wsacc::LOG_RECORD_LAYOUT, {reinterpret_cast<const std::uint8_t*>(log.data()) + at, wsacc::LOG_RECORD_LENGTH});
    kvextrct::FormatExtractLine(record);
    kvextrct::MatchExtractFilter(options, record);
  }

  fuzzsupport::WriteHostFile(wsacc::TransferLogFilePath(), log);
  options.outputFile = "F:\\EXTRACT.FLE";
  wsacc::PcConfigBlock config;
  std::uint16_t rc2 = 0;
  KV_FUZZ_CHECK(wsacc::KvLogInit(config, wsacc::PC_CONFIG_LENGTH, "KVLOG", rc2) == 0 && rc2 == 0, "no log access");
  const int code = kvextrct::ExtractLogRecords(options);
  KV_FUZZ_CHECK(wsacc::KvLogEnd(rc2) == 0 && rc2 == 0, "log access did not end");
  if (code != 0) return 0;
  const std::string output = fuzzsupport::ReadHostFile(world.Host("EXTRACT.FLE"));
  KV_FUZZ_CHECK(output.empty() || (output.size() >= 2 && output.substr(output.size() - 2) == "\r\n"),
                "the output's last line is not ended with CR LF");
  return 0;
}
