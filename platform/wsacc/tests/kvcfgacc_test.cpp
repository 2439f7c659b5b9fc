// The configuration-access library against PCCONFIG.DAT files written byte by byte, as a person
// or another program's test would write them.
#include "platform/wsacc/kvcfgacc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace wsacc {
namespace {

// Feeds hand-made configuration files to the library and checks the fields, both return codes and
// the untouched output block on failure. The bytes are composed without the layout, so a wrong
// offset there cannot cancel itself out by being used for writing as well as reading.
void WriteConfigBytes(const std::vector<char>& bytes) {
  std::ofstream out(PcConfigFilePath(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies no terminator: the text ends at the zeros already in the vector, which must be long
// enough from offset on.
void Put(std::vector<char>& bytes, std::size_t offset, const char* text) {
  std::memcpy(bytes.data() + offset, text, std::strlen(text));
}

TEST(KvCfgAccTest, ReadsTheNamedFieldsAtTheirOffsets) {
  std::vector<char> bytes(PC_CONFIG_LENGTH, 0);
  Put(bytes, 38, "C:\\KELVAN\\RECEIVE");
  Put(bytes, 561, "C:\\KELVAN\\KVCOMCFG.KVC");
  Put(bytes, 1332, "HOSTLINK");
  bytes[1341] = 1;
  Put(bytes, 1342, "NODE0001");
  bytes[5] = 'r';  // a byte no program names, carried in the block
  WriteConfigBytes(bytes);

  PcConfigBlock block;
  // Starts non-zero, so the check for 0 proves that a successful call sets it.
  std::uint16_t rc2 = 99;
  ASSERT_EQ(KvCfgReadPcConfig(block, PC_CONFIG_LENGTH, rc2), 0);
  EXPECT_EQ(rc2, 0);
  EXPECT_STREQ(block.receiveDirectory, "C:\\KELVAN\\RECEIVE");
  EXPECT_STREQ(block.commConfigPath, "C:\\KELVAN\\KVCOMCFG.KVC");
  EXPECT_STREQ(block.defaultConnection, "HOSTLINK");
  EXPECT_EQ(block.nodeIdFlag, 1);
  EXPECT_STREQ(block.nodeId, "NODE0001");
  EXPECT_EQ(block.reserved0[5], 'r');
}

TEST(KvCfgAccTest, RefusesWhatIsNotAWholeBlock) {
  struct Case {
    const char* what;
    int fileSize;  // -1: no file
    std::uint16_t length;
    int rc1;
    std::uint16_t rc2;
  };
  const Case cases[] = {
      {"no file", -1, PC_CONFIG_LENGTH, dos::DOSERR_FILE_NOT_FOUND, KVCFG_RC_NO_CONFIG},
      {"short file", PC_CONFIG_LENGTH - 1, PC_CONFIG_LENGTH, KVACC_INVALID_DATA, KVCFG_RC_BAD_SIZE},
      {"long file", PC_CONFIG_LENGTH + 1, PC_CONFIG_LENGTH, KVACC_INVALID_DATA, KVCFG_RC_BAD_SIZE},
      {"wrong length", PC_CONFIG_LENGTH, PC_CONFIG_LENGTH - 1, KVACC_INVALID_PARAMETER, KVCFG_RC_BAD_LENGTH},
  };
  for (const Case& c : cases) {
    // The test before may have left a file, and the first case needs none.
    std::filesystem::remove(PcConfigFilePath());
    if (c.fileSize >= 0) WriteConfigBytes(std::vector<char>(static_cast<std::size_t>(c.fileSize), 'x'));
    PcConfigBlock block;
    // A marker: the files are filled with 'x', so a block decoded despite the failure would no
    // longer read KEPT.
    codec::CopyText(block.nodeId, "KEPT");
    std::uint16_t rc2 = 0;
    EXPECT_EQ(KvCfgReadPcConfig(block, c.length, rc2), c.rc1) << c.what;
    EXPECT_EQ(rc2, c.rc2) << c.what;
    EXPECT_STREQ(block.nodeId, "KEPT") << c.what << ": a failed read leaves the block alone";
  }
}

}  // namespace
}  // namespace wsacc
