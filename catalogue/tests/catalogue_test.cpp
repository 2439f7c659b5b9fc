// The catalogue as the console meets it: a shared library found beside the programs, loaded at run
// time, whose string table gives each id its exact text.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "catalogue/catalogue_ids.h"
#include "platform/win/resource_library.h"

namespace {

// The folder of this executable: resource libraries are found beside the program.
std::string ProgramFolder() {
  char buffer[4096];
  // readlink writes no NUL, so the returned length alone bounds the path below.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // A failed or empty read falls back to the working directory.
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  // Cuts at the last slash and drops it: "/opt/kv/catalogue_test" gives "/opt/kv", and the caller
  // adds the slash back.
  return path.substr(0, path.rfind('/'));
}

// Loads the library once for the whole test program: the members are static, so the first SetUp
// fills them and later tests reuse them. The library is not closed, which keeps the entries and
// the texts they point to valid until the process ends.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // After a failed dlopen the handle is still null, so the next test tries again. After a failed
    // symbol lookup it is set, the block is skipped, and the check on entries_ below fails each
    // later test.
    if (!handle_) {
      const std::string path = ProgramFolder() + "/libkvcstr.so";
      handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(handle_, nullptr) << dlerror();
      auto table = reinterpret_cast<KvStringTableFunction>(dlsym(handle_, KV_STRING_TABLE_SYMBOL));
      ASSERT_NE(table, nullptr) << dlerror();
      // The call returns the first entry and stores the number of entries through its argument.
      entries_ = table(&count_);
    }
    ASSERT_NE(entries_, nullptr);
  }

  // Scans from the front instead of bisecting, so lookups do not depend on the order that
  // IdsAscendOnce checks. Returns null for an id that has no entry.
  static const char* Text(std::uint16_t id) {
    for (std::size_t i = 0; i < count_; ++i)
      if (entries_[i].id == id) return entries_[i].text;
    return nullptr;
  }

  static inline void* handle_ = nullptr;
  static inline const KvStringResource* entries_ = nullptr;
  static inline std::size_t count_ = 0;
};

TEST_F(CatalogueTest, IdsAscendOnce) {
  // Without this an empty table would pass, as the loop would compare nothing.
  ASSERT_GT(count_, 0u);
  // Strictly less, so a repeated id fails as well as a misplaced one.
  for (std::size_t i = 1; i < count_; ++i) EXPECT_LT(entries_[i - 1].id, entries_[i].id) << "at entry " << i;
}

TEST_F(CatalogueTest, MessagesHaveTheirExactTexts) {
  // Placeholders such as %s are compared as plain characters; nothing is formatted here. Keep ids
  // unique when adding rows, because the map silently drops a second row with the same key.
  const std::map<std::uint16_t, std::string> expected = {
      {9, "\"%s\" has been modified.  Do you want to save the changes?"},
      {10, "Are you sure you want to delete \"%s\"?"},
      {32, "File %s exists."},
      {33, "Unable to open file %s.\n rc = %d"},
      {34, "Unable to create file %s."},
      {35, "Error reading from file %s."},
      {36, "Error writing to file %s."},
      {37, "EOF"},
      {39, "Insufficient memory to complete function."},
      {40, "Unable to create directory %s."},
      {44, "No Printer Installed"},
      {45, "Cannot create printer display context"},
      {46, "Cannot create report document"},
      {48, "Invalid action code (%4.4lx)."},
      {52, "File transfer failed for job %s.\n rc = %ld"},
      {68, "\"%s\" has been submitted for distribution."},
      {69, "Error submitting job \"%s\" for distribution.\n rc = %ld"},
      {97, "Error accessing queue: %s.\n rc = %ld"},
      {353, "Login to server \"%s\" failed. rc = %ld"},
      {357, "Unable to attach to server \"%s.\"\n rc = %ld"},
      {561, "A client list is included in the list of servers to be upgraded."},
      {562, "The Distribution Server \"%s\" is in the distribution list and cannot be upgraded from the console."},
      {2, "Kelvaro Vantorim 3.0"},
      {3841, "Error"},
      {3842, "Warning"},
      {3843, "Information"},
      {4096 + 0, "Invalid action code (0x0000)"},
      {4096 + 3, "Distribution to Staging Server failed"},
      {4096 + 13, "Invalid file action"},
      {4096 + 17, "Distribution to Staging Server..."},
      {4096 + 21, "Distributing to client..."},
      {4096 + 25, "Distribution to Staging Server failed."},
      {4096 + 31, "Invalid action code (0x001f)"},
      {4096 + 36, "Awaiting scheduled distribution time..."},
      {4096 + 40, "Canceled"},
      {8192, "Successful"},
      {8240, "Unknown job"},
      {8256, "Unknown distribution queue"},
  };
  for (const auto& [id, text] : expected) {
    const char* got = Text(id);
    // Must stop the test here, since building a std::string from null is undefined. A wrong text
    // only records a failure and the loop goes on.
    ASSERT_NE(got, nullptr) << "id " << id;
    EXPECT_EQ(std::string(got), text) << "id " << id;
  }
}

TEST_F(CatalogueTest, EveryNodeStatusHasAShortText) {
  // Both ends are included: 41 statuses, the last being 40, canceled.
  for (int status = 0; status <= 40; ++status) {
    const char* text = Text(static_cast<std::uint16_t>(catalogue::NODE_STATUS_TEXT_BASE + status));
    ASSERT_NE(text, nullptr) << "status " << status;
    // The limit excludes the NUL. "Awaiting scheduled distribution time..." has 39 characters and
    // just fits.
    EXPECT_LE(std::strlen(text), 40u) << "status " << status;
  }
}

// The ids sit right beside used ones: 3840 and 3844 enclose the captions 3841 to 3843, and 4137
// follows the text of status 40.
TEST_F(CatalogueTest, GapsStayEmpty) {
  // A missing id must stay missing: the console shows its own invalid-id text for it, and a
  // severity without a caption shows the invalid-severity caption.
  for (std::uint16_t id : {1, 8, 47, 3840, 3844, 4137}) EXPECT_EQ(Text(id), nullptr) << "id " << id;
}

}  // namespace
