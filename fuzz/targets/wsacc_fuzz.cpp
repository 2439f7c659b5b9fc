// The workstation libraries' files from any bytes: PCCONFIG.DAT read by the configuration
// library, and KVLOG.DAT driven through the log library by reads, searches, adds and rewrites
// taken from the input. Every call answers with its codes, a record found carries a number inside
// the log, log access ends on every path, and a log that took an add holds whole records only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "fuzz/support/record_checks.h"
#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/kvlogacc.h"

namespace {

using fuzzsupport::TFuzzInput;

template <typename R, std::size_t N>
R RecordFrom(TFuzzInput& input, const codec::Layout<R, N>& layout) {
  const std::string bytes = input.Take(input.U16() % (layout.size + 1));
  return fuzzsupport::CheckRecordCodec(layout, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace

// Input: PCCONFIG.DAT's length and bytes, the log's length and bytes, the mode, then operations.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::TFuzzWorld::Get();
  TFuzzInput input(data, size);
  const std::string config = input.Take(input.U16() % 2048);
  const std::string log = input.Take(input.U16());
  const std::uint16_t mode = static_cast<std::uint16_t>(input.U8() % 4);
  fuzzsupport::WriteHostFile(wsacc::PcConfigFilePath(), config);
  fuzzsupport::WriteHostFile(wsacc::TransferLogFilePath(), log);

  wsacc::PcConfigBlock block;
  std::uint16_t rc2 = 0;
  const int read = wsacc::KvCfgReadPcConfig(block, wsacc::PC_CONFIG_LENGTH, rc2);
  KV_FUZZ_CHECK((read == 0 && rc2 == 0) == (config.size() == wsacc::PC_CONFIG_LENGTH),
                "a configuration of " + std::to_string(config.size()) + " bytes read as " + std::to_string(read));
  KV_FUZZ_CHECK(wsacc::KvLogInit(block, wsacc::PC_CONFIG_LENGTH, "KVLOG", rc2) == 0 && rc2 == 0, "no log access");
  const std::size_t records = log.size() / wsacc::LOG_RECORD_LENGTH;
  bool added = false;
  if (wsacc::KvLogOpen(mode, rc2) == 0 && rc2 == 0) {
    for (int step = 0; step < 12 && !input.Empty(); ++step) {
      wsacc::LogRecord record;
      int rc1 = 0;
      const std::uint8_t operation = input.U8() % 5;
      switch (operation) {
        case 0: rc1 = wsacc::KvLogReadRecord(record, wsacc::LOG_RECORD_LENGTH, input.U16() % 8, "*", rc2); break;
        case 1: {
          const wsacc::LogSelectionKey key = RecordFrom(input, wsacc::LOG_KEY_LAYOUT);
          rc1 = wsacc::KvLogFindFirst(key, wsacc::LOG_KEY_LENGTH, record, wsacc::LOG_RECORD_LENGTH, rc2);
          break;
        }
        case 2: rc1 = wsacc::KvLogFindNext(record, wsacc::LOG_RECORD_LENGTH, rc2); break;
        case 3:
          record = RecordFrom(input, wsacc::LOG_RECORD_LAYOUT);
          rc1 = wsacc::KvLogAddRecord(record, wsacc::LOG_RECORD_LENGTH, rc2);
          added = added || (rc1 == 0 && rc2 == 0);
          break;
        default: {
          const std::uint16_t n = input.U16() % 8;
          record = RecordFrom(input, wsacc::LOG_RECORD_LAYOUT);
          rc1 = wsacc::KvLogRewriteRecord(record, wsacc::LOG_RECORD_LENGTH, n, rc2);
          break;
        }
      }
      // A rewrite leaves the caller's record as given; the others fill in its number.
      if (operation != 4 && rc1 == 0 && rc2 == 0 && record.recordNumber != 0)
        KV_FUZZ_CHECK(record.recordNumber <= records + 12,
                      "operation " + std::to_string(operation) + " gave record " + std::to_string(record.recordNumber) +
                          " of a log of " + std::to_string(records));
    }
    KV_FUZZ_CHECK(wsacc::KvLogClose(rc2) == 0 && rc2 == 0, "the log did not close");
  }
  KV_FUZZ_CHECK(wsacc::KvLogEnd(rc2) == 0 && rc2 == 0, "log access did not end");
  if (added)
    KV_FUZZ_CHECK(std::filesystem::file_size(wsacc::TransferLogFilePath()) % wsacc::LOG_RECORD_LENGTH == 0,
                  "a log that took an add holds a partial record");
  return 0;
}
