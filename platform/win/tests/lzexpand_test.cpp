// The expansion library over DOS files: a file made by the format's real compressor expands to the
// original, a plain file is copied unchanged, a damaged compressed file is refused.
#include "platform/win/lzexpand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that need real content must check for it, as SetUp does with the plain fixture.
std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LzExpandTest : public ::testing::Test {
 protected:
  // The process id in the directory name keeps test programs running side by side apart, and the
  // removal clears what an earlier run with the same id may have left behind.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kv_win_lz_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "drives" / "C");
    setenv("KV_WORKSTATION", root_.c_str(), 1);
    dos::ResetForTests();
    original_ = ReadHost(fs::path(KV_WIN_FIXTURES) / "KRNETAPI.DLL");
    compressed_ = ReadHost(fs::path(KV_WIN_FIXTURES) / "KRNETAPI.DL_");
    ASSERT_FALSE(original_.empty());
    // Without this mark the "compressed" cases would be handled as plain files. A failed assertion
    // here also keeps the test body from running.
    ASSERT_EQ(compressed_.compare(0, 4, "SZDD"), 0);
  }
  void TearDown() override {
    dos::ResetForTests();
    unsetenv("KV_WORKSTATION");
    fs::remove_all(root_);
  }
  void Put(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // library then opens a complete file. An existing file of that name is replaced.
    std::ofstream(root_ / "drives" / "C" / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) { return ReadHost(root_ / "drives" / "C" / name); }

  // Opens, copies and closes as an installer does; the copy's result.
  LONG Copy(const char* from, const char* to) {
    OFSTRUCT in, out;
    const HFILE source = LZOpenFile(from, &in, OF_READ);
    // Open errors are negative and come back through the same result as copy errors, so a caller
    // needs just one comparison.
    if (source < 0) return source;
    const HFILE target = LZOpenFile(to, &out, OF_CREATE);
    if (target < 0) {
      // The source is already open here and must not be left behind when the target fails.
      LZClose(source);
      return target;
    }
    const LONG copied = LZCopy(source, target);
    LZClose(source);
    LZClose(target);
    return copied;
  }

  fs::path root_;
  std::string original_, compressed_;
};

TEST_F(LzExpandTest, CopiesExpandCompressedFilesAndKeepPlainOnesAsTheyAre) {
  struct TCase {
    const char* what;
    std::string source;
    LONG result;
    std::string target;  // when the copy succeeds
  };
  // The expected result counts the bytes written, not those read: the compressed case reports the
  // size of the original.
  const TCase cases[] = {
      {"compressed", compressed_, static_cast<LONG>(original_.size()), original_},
      {"plain", original_, static_cast<LONG>(original_.size()), original_},
      {"empty plain", "", 0, ""},
      {"cut compressed", compressed_.substr(0, compressed_.size() / 2), LZERROR_READ, ""},
      {"head only", compressed_.substr(0, 12), LZERROR_READ, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Put("SOURCE.DL_", c.source);
    EXPECT_EQ(Copy("C:\\SOURCE.DL_", "C:\\TARGET.DLL"), c.result);
    // The error codes are negative. After a refused copy the content of the target is left
    // unchecked.
    if (c.result >= 0) {
      EXPECT_EQ(Get("TARGET.DLL"), c.target);
    }
  }
}

TEST_F(LzExpandTest, BadHandlesAndMissingFilesAreRefused) {
  OFSTRUCT of;
  EXPECT_EQ(LZOpenFile("C:\\MISSING.DL_", &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, dos::DOSERR_FILE_NOT_FOUND);
  Put("SOURCE.DL_", compressed_);
  const HFILE source = LZOpenFile("C:\\SOURCE.DL_", &of, OF_READ);
  ASSERT_GE(source, 0);
  EXPECT_EQ(LZCopy(source, source + 7), LZERROR_BADOUTHANDLE);
  // Each call pairs one open handle with one that was not opened here, so the error code shows
  // which argument was refused.
  EXPECT_EQ(LZCopy(source + 7, source), LZERROR_BADINHANDLE);
  LZClose(source);
  // Both arguments are closed here, and the error about the input is the one reported.
  EXPECT_EQ(LZCopy(source, source), LZERROR_BADINHANDLE) << "a closed handle is gone";
}

TEST_F(LzExpandTest, TheExpandedNameTakesTheCharacterTheHeadKept) {
  std::string kept = compressed_;
  // Byte 9 of the head, counted from zero, holds the character that replaces the trailing
  // underscore: with 'L' there, DL_ becomes DLL.
  kept[9] = 'L';
  Put("KRNETAPI.DL_", kept);
  Put("PLAIN.DL_", original_);
  char name[128];
  ASSERT_EQ(GetExpandedName("C:\\KRNETAPI.DL_", name), 1);
  EXPECT_STREQ(name, "C:\\KRNETAPI.DLL");
  ASSERT_EQ(GetExpandedName("C:\\PLAIN.DL_", name), 1);
  EXPECT_STREQ(name, "C:\\PLAIN.DL_") << "a plain file keeps its name";
}

}  // namespace
