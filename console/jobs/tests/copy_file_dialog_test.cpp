// The copy window's file copy over files of several chunks, through the job builder under the
// headless driver: the bytes, the date and the counters at the chunks' edges, a write that fails
// when a chunk goes out, and a Cancel that stops at the next block however much is read ahead.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "console/console_state.h"
#include "console/job_names.h"
#include "console/jobs/copy_file_dialog.h"
#include "console/jobs/job_builder.h"
#include "console/jobs/tests/job_world.h"
#include "platform/owl/owl.h"
#include "platform/win/win.h"

namespace jobs_test {
namespace {

using console::COPY_BLOCK_SIZE;
using console::COPY_CHUNK_SIZE;
using console::g_console;
using console::TCopyFileDialog;

std::string JobPath(std::uint16_t number) { return "\\KELVAN\\JOBS\\" + console::JobName(number); }
// The package's one file in the job.
std::string CopyPath(std::uint16_t number) { return JobPath(number) + "\\FILES\\00000000"; }

// The copy window's byte counters as the build showed them: the last value, and the value of
// "Bytes copied" when the Cancel button's command reached the window.
class TCounterSpy {
 public:
  TCounterSpy() {
    win::SetMessageSpy([this](const win::MessageEvent& e) {
      if (e.message == WM_COMMAND && LOWORD(e.wParam) == IDCANCEL && atCancel_.empty()) atCancel_ = fileCopied_;
      if (e.message != WM_SETTEXT || e.lParam == 0) return;
      const int id = GetDlgCtrlID(e.window);
      if (id == TCopyFileDialog::ID_FILE_COPIED) fileCopied_ = reinterpret_cast<const char*>(e.lParam);
      if (id == TCopyFileDialog::ID_TOTAL_COPIED) totalCopied_ = reinterpret_cast<const char*>(e.lParam);
      if (id == TCopyFileDialog::ID_FILE_SIZE) fileSize_ = reinterpret_cast<const char*>(e.lParam);
    });
  }
  ~TCounterSpy() { win::SetMessageSpy(nullptr); }
  TCounterSpy(const TCounterSpy&) = delete;
  TCounterSpy& operator=(const TCounterSpy&) = delete;

  std::string fileCopied_;
  std::string totalCopied_;
  std::string fileSize_;
  std::string atCancel_;
};

// Files grow no larger than `limit` bytes while it lives: a write past it fails with EFBIG, the
// host's own "file too large", instead of ending the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
  bool Ok() const { return ok_; }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
  bool ok_ = false;
};

class CopyFileTest : public TJobWorld {
 protected:
  // A package of one server and one file, BIG.BIN, of these bytes.
  common::JobControlRecord WriteOneFilePackage(const TBytes& bytes) {
    const std::string packages(codec::TextOf(g_console.packagesDir));
    WriteRecords(packages + "\\ONE.SDF", common::SERVER_ENTRY_LAYOUT, {Server("SRV1")});
    WriteFile(packages + "\\BIG.BIN", bytes);
    dos::SetFileDateTime(packages + "\\BIG.BIN", codec::PackDosDate({1995, 7, 4}), codec::PackDosTime({1995, 7, 4, 8, 15, 42}));
    common::ContentsEntry entry;
    codec::CopyText(entry.sourceDirectory, packages);
    codec::CopyText(entry.fileName, "BIG.BIN");
    WriteRecords(packages + "\\BIG.SCF", common::CONTENTS_ENTRY_LAYOUT, {entry});
    common::JobControlRecord job;
    job.recordType = common::JOB_RECORD_TYPE_JOB;
    codec::CopyText(job.packageName, "One");
    codec::CopyText(job.distributionListPath, packages + "\\ONE.SDF");
    codec::CopyText(job.contentsListPath, "BIG.SCF");
    return job;
  }

  console::ConsoleResult Build(const common::JobControlRecord& job, std::vector<ui::TStep> steps, std::uint16_t& number) {
    console::ConsoleResult rc = -99;
    Drive(std::move(steps), [&] { rc = console::BuildDistributionJob(MainWindow(), "KR0000", job, number); });
    return rc;
  }
};

TEST_F(CopyFileTest, FilesOfSeveralChunksAreCopiedWholeWithTheirDate) {
  struct Case {
    const char* what;
    std::size_t size;
  };
  const Case cases[] = {
      {"exactly one chunk: its end is found by a read of nothing", COPY_CHUNK_SIZE},
      {"two chunks, a block and a short block", 2 * COPY_CHUNK_SIZE + COPY_BLOCK_SIZE + 100},
      {"one block short of a chunk", COPY_CHUNK_SIZE - COPY_BLOCK_SIZE},
  };
  std::uint8_t seed = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBytes bytes = Pattern(c.size, ++seed);
    const common::JobControlRecord job = WriteOneFilePackage(bytes);
    TCounterSpy counters;
    std::uint16_t number = 0;
    ASSERT_EQ(Build(job, {ui::Wait("DLG_COPYFILE")}, number), 0);
    EXPECT_EQ(ReadFile(CopyPath(number)), bytes);
    std::uint16_t date = 0, time = 0;
    ASSERT_EQ(dos::GetFileDateTime(CopyPath(number), date, time), dos::DOS_OK);
    EXPECT_EQ(date, codec::PackDosDate({1995, 7, 4}));
    EXPECT_EQ(time, codec::PackDosTime({1995, 7, 4, 8, 15, 42}));
    EXPECT_EQ(counters.fileSize_, std::to_string(c.size));
    EXPECT_EQ(counters.fileCopied_, std::to_string(c.size));
    EXPECT_EQ(counters.totalCopied_, std::to_string(c.size));
  }
}

TEST_F(CopyFileTest, AWriteThatFailsWhenAChunkGoesOutShowsMessage36AndFailsTheBuild) {
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t limit;  // the most the destination may grow to
  };
  const Case cases[] = {
      {"in a whole chunk", 4 * COPY_CHUNK_SIZE, 2 * COPY_CHUNK_SIZE + 1000},
      {"in the last, short chunk, at the file's end", 2 * COPY_CHUNK_SIZE + 3 * COPY_BLOCK_SIZE, 2 * COPY_CHUNK_SIZE + 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const common::JobControlRecord job = WriteOneFilePackage(Pattern(c.size, 9));
    TCounterSpy counters;
    std::string box;
    onMessageBox_ = [&](const win::MessageBoxEntry& entry) { box = entry.text; };
    console::ConsoleResult rc = -99;
    std::uint16_t number = 0;
    {
      TFileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.Ok());
      rc = Build(job, {ui::Wait("DLG_COPYFILE"), ui::ExpectMessageBox("Error writing to file *", "Error", IDOK)}, number);
    }
    onMessageBox_ = nullptr;
    EXPECT_EQ(rc, console::RC_COPY_FAILED);
    EXPECT_NE(box.find(CopyPath(number) + "."), std::string::npos) << box;
    // The failing chunk's blocks counted up to its last one, whose write sent the chunk out.
    const std::size_t failedChunkEnd = std::min(c.size, (c.limit / COPY_CHUNK_SIZE + 1) * COPY_CHUNK_SIZE);
    EXPECT_EQ(counters.fileCopied_, std::to_string(failedChunkEnd - COPY_BLOCK_SIZE));
    EXPECT_FALSE(Exists(JobPath(number)));
  }
}

// A block written twice goes out twice, the copy going on after it; a second such block in a later
// chunk finds both files where the first left them.
TEST_F(CopyFileTest, BlocksWrittenTwiceInTwoChunksAreWrittenTwiceAndTheRestFollows) {
  const std::size_t size = 3 * COPY_CHUNK_SIZE + 777;
  const std::string packages(codec::TextOf(g_console.packagesDir));
  const TBytes bytes = Pattern(size, 31);
  WriteFile(packages + "\\TWICE.BIN", bytes);
  const std::size_t twice[] = {3, COPY_CHUNK_SIZE / COPY_BLOCK_SIZE + 5};  // block numbers
  TBytes expected;
  std::size_t copied = 0;
  Drive({}, [&] {
    auto* dialog = new TCopyFileDialog(owl::TWindowsObject::FromHandle(MainWindow()));
    owl::TApplication::Current()->MakeWindow(dialog);
    ASSERT_EQ(dialog->StartCopy(packages + "\\TWICE.BIN", packages + "\\TWICE.OUT"), console::RC_OK);
    console::ConsoleResult rc = console::RC_OK;
    for (std::size_t block = 0; (rc = dialog->ReadCopyBlock()) == console::RC_OK; ++block) {
      const std::size_t start = block * COPY_BLOCK_SIZE;
      const std::size_t end = std::min(size, start + COPY_BLOCK_SIZE);
      expected.insert(expected.end(), bytes.begin() + start, bytes.begin() + end);
      ASSERT_EQ(dialog->WriteCopyBlock(), console::RC_OK) << block;
      if (block == twice[0] || block == twice[1]) {
        ASSERT_EQ(dialog->WriteCopyBlock(), console::RC_OK) << block;
        expected.insert(expected.end(), bytes.begin() + start, bytes.begin() + end);
      }
    }
    EXPECT_EQ(rc, console::RC_END_OF_FILE);
    EXPECT_EQ(dialog->EndCopy(), console::RC_OK);
    copied = dialog->TotalCopied();
    dialog->CloseWindow();
  });
  EXPECT_EQ(copied, size + 2 * COPY_BLOCK_SIZE);
  const TBytes out = ReadFile(packages + "\\TWICE.OUT");
  ASSERT_EQ(out.size(), expected.size());
  const auto [at, wanted] = std::mismatch(out.begin(), out.end(), expected.begin());
  EXPECT_EQ(at, out.end()) << "differs from byte " << (at - out.begin());
}

TEST_F(CopyFileTest, CancelDeepInALargeFileStopsAtTheNextBlock) {
  const std::size_t size = 6 * COPY_CHUNK_SIZE + 1234;
  const common::JobControlRecord job = WriteOneFilePackage(Pattern(size, 4));
  TCounterSpy counters;
  std::uint16_t number = 0;
  // Each block pumps once: the click lands in the third chunk, blocks after a large read.
  const int blocksPerChunk = static_cast<int>(COPY_CHUNK_SIZE / COPY_BLOCK_SIZE);
  EXPECT_EQ(Build(job, {ui::Wait("DLG_COPYFILE"), ui::Idle(2 * blocksPerChunk + 10), ui::Click(IDCANCEL)}, number),
            console::RC_COPY_CANCELLED);
  ASSERT_FALSE(counters.atCancel_.empty());
  const std::size_t atCancel = std::stoul(counters.atCancel_);
  EXPECT_GT(atCancel, 2 * COPY_CHUNK_SIZE);
  EXPECT_LT(atCancel, 3 * COPY_CHUNK_SIZE);
  EXPECT_EQ(atCancel % COPY_BLOCK_SIZE, 0u);
  // Not one block is counted after the click.
  EXPECT_EQ(counters.fileCopied_, counters.atCancel_);
  EXPECT_FALSE(Exists(JobPath(number)));
}

}  // namespace
}  // namespace jobs_test
