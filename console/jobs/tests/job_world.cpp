// The job tests' world: see job_world.h.
#include "console/jobs/tests/job_world.h"

#include <algorithm>
#include <memory>

#include "common/database_files.h"
#include "common/server_files.h"
#include "console/console_state.h"
#include "console/database.h"
#include "installer/database.h"
#include "platform/codec/record_io.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/recmgr/recmgr.h"
#include "platform/win/win.h"

namespace jobs_test {

using console::g_console;

// Sets up the surroundings in which the job tests run and gives them tools to look inside. SetUp
// goes through login, drive, console state, directories, databases, queue and main window in an
// order where later steps use earlier ones, and TearDown takes it all down again. The file helpers
// go through the DOS layer as the console does, while HostPath and FilesBelow look at the host's
// file system beneath it. The row and queue readers fetch what the code under test stored. The
// global g_console is shared with that code and is reset on both sides of a test.
std::string Text(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
TBytes Bytes(std::string_view text) { return TBytes(text.begin(), text.end()); }

// A xorshift generator that keeps the low byte of each state. The same size and seed give the same
// bytes, so copies can be compared exactly. The state must not be 0, or it would stay 0; the start
// value plus a seed of at most 255 fits in 32 bits and cannot wrap to it.
TBytes Pattern(std::size_t size, std::uint8_t seed) {
  TBytes bytes(size);
  std::uint32_t x = 2463534242u + seed;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

void TJobWorld::SetUp() {
  TNetTest::SetUp();
  win::ResetWindowSystem();
  HINSTANCE catalogue = LoadLibrary("KVCSTR.DLL");
  // A value below HINSTANCE_ERROR is an error code and not a handle, so comparing with null would
  // miss a failure.
  ASSERT_GE(reinterpret_cast<std::uintptr_t>(catalogue), HINSTANCE_ERROR);

  // The console's start-up: login, the queue's server, the drive mapped to the install volume.
  LoginAs("DIST", "SUPERVISOR", netos::testing::SUPERVISOR_PASSWORD);
  ASSERT_EQ(KrMapDrive(0, 0, "VOL1:", KR_MAP_DRIVE, 0, drive_), KR_SUCCESS);
  // Makes the mapped drive current, so that paths without a drive letter, such as \KELVAN\JOBS,
  // lead to the install volume.
  ASSERT_EQ(dos::SetCurrentDrive(drive_), dos::DOS_OK);
  // Clears what an earlier test left behind, so it has to come before the fields are filled in.
  g_console = console::ConsoleState{};
  g_console.catalogueLibrary = catalogue;
  g_console.consoleDrive = drive_;
  codec::CopyText(g_console.distServerName, "DIST");
  // The braces make a string of two characters, the letter and the colon; parentheses would mean a
  // count and a character.
  codec::CopyText(g_console.packagesDir, std::string{drive_, ':'} + "\\KELVAN\\PACKAGES");
  codec::CopyText(g_console.installVolume, "VOL1");

  // What the installer made.
  for (const char* dir : {"\\KELVAN", "\\KELVAN\\PACKAGES", "\\KELVAN\\JOBS", "\\KELVAN\\CONTROL", "\\KELVAN\\KVDB"})
    ASSERT_EQ(dos::MakeDirectory(dir), dos::DOS_OK) << dir;
  // With the counter at 0, the first job gets number 1.
  SetJobCounter(0);
  // The record manager has to be running before the two databases can be created.
  ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
  ASSERT_EQ(installer::CreateNodesDb(drive_), RCT_STATUS_OK);
  ASSERT_EQ(installer::CreateReportsDb(drive_), RCT_STATUS_OK);
  ASSERT_EQ(KrCreateJobQueue("KRSD_DIST_JOB_QUEUE", netos::OT_JOB_QUEUE, 0, "SYS:SYSTEM", queueId_), KR_SUCCESS);

  application_ = new owl::TApplication("KVC", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
  main_ = new owl::TWindow(nullptr, "Kelvaro Vantorim Administration Console 3.0");
  application_->MainWindow = main_;
  ASSERT_NE(application_->MakeWindow(main_), nullptr);
  // The handle exists only after MakeWindow, so it cannot be stored any earlier.
  g_console.mainWindow = main_->HWindow;
}

void TJobWorld::TearDown() {
  delete application_;  // and its main window
  application_ = nullptr;
  main_ = nullptr;
  // Comes before RctStop, so that the console's database side is reset while the record manager
  // still runs.
  console::DbReset();
  RctStop();
  win::ResetWindowSystem();
  g_console = console::ConsoleState{};
  // The base goes last because the login, the drive and the queue were set up on top of it.
  TNetTest::TearDown();
}

void TJobWorld::PumpMessages() {
  MSG msg;
  // PeekMessage returns at once when the queue is empty, where GetMessage would wait. Messages
  // posted during dispatch are handled in the same loop.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// An ASSERT leaves only this function: the test is marked as failed, but the caller carries on.
void TJobWorld::WriteFile(std::string_view path, const TBytes& bytes) {
  dos::TDosFile file;
  ASSERT_EQ(dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file), dos::DOS_OK) << path;
  if (!bytes.empty()) {
    ASSERT_EQ(codec::WriteRecordBytes(file, bytes), dos::DOS_OK) << path;
  }
  file.Close();
}

// Reads blocks until one comes back empty. A file that cannot be opened fails the test and gives
// no bytes; a failing read ends the loop as the end of the file does.
TBytes TJobWorld::ReadFile(std::string_view path) {
  dos::TDosFile file;
  EXPECT_EQ(dos::OpenFile(path, dos::OPEN_READ | dos::SHARE_DENY_NONE, file), dos::DOS_OK) << path;
  TBytes bytes;
  std::uint8_t block[4096];
  std::size_t got = 0;
  while (file.IsOpen() && file.Read(block, sizeof block, got) == dos::DOS_OK && got > 0)
    bytes.insert(bytes.end(), block, block + got);
  return bytes;
}

bool TJobWorld::Exists(std::string_view path) {
  dos::ResolvedPath resolved;
  // A path can resolve without anything being there, so both conditions are needed.
  return dos::ResolvePath(path, resolved) == dos::DOS_OK && resolved.exists;
}

std::filesystem::path TJobWorld::HostPath(std::string_view path) {
  dos::ResolvedPath resolved;
  // Resolves as for creating, so it also works for a name that is not there yet, such as a link a
  // test is about to make.
  EXPECT_EQ(dos::ResolvePath(path, resolved, dos::ResolveFor::Create), dos::DOS_OK) << path;
  return resolved.hostPath;
}

// Writes the admin file with exactly one record, which is what JobCounter insists on.
void TJobWorld::SetJobCounter(std::uint32_t counter) {
  common::JobAdminRecord admin;
  admin.jobCounter = counter;
  admin.completedJobTimeout = 7 * 86400;
  admin.activeJobTimeout = 7 * 86400;
  admin.maxRetryCount = 10;
  WriteRecords(common::JOB_ADMIN_FILE_PATH, common::JOB_ADMIN_LAYOUT, {admin});
}

std::uint32_t TJobWorld::JobCounter() {
  auto records = ReadRecords(common::JOB_ADMIN_FILE_PATH, common::JOB_ADMIN_LAYOUT);
  // The fallback lies outside the 16-bit job numbers, so a missing or damaged file cannot match an
  // expected number.
  return records.size() == 1 ? records[0].jobCounter : 0xFFFFFFFFu;
}

std::vector<std::string> TJobWorld::FilesBelow(std::string_view directory) {
  std::vector<std::string> names;
  const std::filesystem::path root = HostPath(directory);
  std::error_code ec;
  // With the error code, a directory that does not exist gives an empty list instead of an
  // exception. The iterator does not descend into linked directories by default.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec)) {
    // is_regular_file follows a link and is_symlink does not; the second test is what gets a link
    // to a directory listed. Plain directories are skipped.
    if (!it->is_regular_file() && !it->is_symlink()) continue;
    std::string name = it->path().lexically_relative(root).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    names.push_back(name);
  }
  // The iterator promises no order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Walks a database from its first record to its last along key 0 and decodes each one. If the
// database cannot be opened, the test fails and the result is empty.
template <typename R, std::size_t N>
std::vector<R> ScanDatabase(const char* fileName, const codec::Layout<R, N>& layout) {
  std::vector<R> rows;
  void* block = nullptr;
  if (console::DbOpen(common::DatabasePath(g_console.consoleDrive, fileName), RCT_MODE_READ_ONLY, block) != RCT_STATUS_OK) {
    ADD_FAILURE() << "cannot open " << fileName;
    return rows;
  }
  TBytes data(layout.size);
  console::TDbKeyBuffer key{};
  std::uint16_t length = 0;
  // Any status but OK ends the walk, the end of the records as well as an error, so a failed read
  // shows up as missing rows.
  for (RctStatus status = console::DbGetFirst(block, 0, data, length, key); status == RCT_STATUS_OK;
       status = console::DbGetNext(block, 0, data, length, key)) {
    R row;
    codec::Decode(layout, data, row);
    rows.push_back(row);
  }
  console::DbClose(block);
  return rows;
}

}  // namespace

std::vector<common::NodeRecord> TJobWorld::NodeRows() { return ScanDatabase(common::NODES_DB_FILE, common::NODE_RECORD_LAYOUT); }

std::vector<common::ReportRecord> TJobWorld::ReportRows() {
  return ScanDatabase(common::REPORTS_DB_FILE, common::REPORT_RECORD_LAYOUT);
}

std::vector<netos::QueueJobEntry> TJobWorld::QueueJobs() {
  std::vector<netos::QueueJobEntry> jobs;
  std::unique_ptr<netos::TServer> server;
  // A server that does not open gives an empty list, and below, a job that cannot be read is left
  // out.
  if (netos::TServer::Open("DIST", server) != KR_SUCCESS) return jobs;
  std::vector<std::uint32_t> numbers;
  server->ListQueueJobs(queueId_, numbers);
  for (std::uint32_t number : numbers) {
    netos::QueueJobEntry job;
    if (server->ReadQueueJob(queueId_, number, job) == KR_SUCCESS) jobs.push_back(job);
  }
  return jobs;
}

std::uint32_t TJobWorld::QueueStatus() {
  std::unique_ptr<netos::TServer> server;
  netos::QueueEntry queue;
  // The order matters: the queue is asked for only once the server is open. Either failure gives a
  // value meant to stand out from a real status.
  if (netos::TServer::Open("DIST", server) != KR_SUCCESS || server->GetQueue(queueId_, queue) != KR_SUCCESS)
    return 0xFFFFFFFFu;
  return queue.status;
}

common::ServerEntry TJobWorld::Server(std::string_view name, std::string_view clientList, std::uint16_t flags) {
  common::ServerEntry entry;
  codec::CopyText(entry.serverName, name);
  codec::CopyText(entry.clientListFile, clientList);
  entry.serverFlags = flags;
  return entry;
}

common::JobControlRecord TJobWorld::WriteOfficePackage() {
  const std::string packages(codec::TextOf(g_console.packagesDir));
  WriteFile(packages + "\\INSTALL.KVA", Bytes("COPY \"A\" \"B\"\r\n"));

  auto client = [](const char* name) {
    common::ClientEntry entry;
    codec::CopyText(entry.clientName, name);
    return entry;
  };
  WriteRecords(packages + "\\CD000000.CDF", common::CLIENT_ENTRY_LAYOUT, {client("WS01"), client("WS02")});
  WriteRecords(packages + "\\CD000001.CDF", common::CLIENT_ENTRY_LAYOUT, {client("WS03")});
  // SRV1 has a flag to carry over but no client list; the other two have one each, so a job made
  // from this has two.
  WriteRecords(packages + "\\LIST.SDF", common::SERVER_ENTRY_LAYOUT,
               {Server("SRV1", {}, common::SERVER_FLAG_RELAY), Server("SRV2", "CD000000.CDF"), Server("SRV3", "CD000001.CDF")});

  // Three ways to name a source directory: under the package's own folder, from the drive's root,
  // and with a drive letter; the second names its file by the target name alone.
  dos::MakeDirectory(packages + "\\KR0000");
  dos::MakeDirectory(packages + "\\KR0000\\DATA");
  dos::MakeDirectory("\\SRC");
  dos::MakeDirectory("\\OTHER");
  // 10000 bytes are 4096 + 4096 + 1808.
  WriteFile(packages + "\\KR0000\\DATA\\APP.EXE", Pattern(10000, 1));  // three blocks, the last one short
  WriteFile("\\SRC\\README.TXT", Bytes("read me\r\n"));
  WriteFile("\\OTHER\\LIB.DLL", Pattern(4096, 3));  // one whole block
  dos::SetFileDateTime(packages + "\\KR0000\\DATA\\APP.EXE", codec::PackDosDate({1994, 3, 15}),
                       codec::PackDosTime({1994, 3, 15, 12, 30, 10}));
  auto entry = [](const char* dir, const char* name, const char* target, const char* receive, std::uint16_t mode) {
    common::ContentsEntry e;
    codec::CopyText(e.sourceDirectory, dir);
    codec::CopyText(e.fileName, name);
    codec::CopyText(e.targetFileName, target);
    codec::CopyText(e.receivePath, receive);
    e.replaceMode = mode;
    return e;
  };
  WriteRecords(packages + "\\OFFICE.SCF", common::CONTENTS_ENTRY_LAYOUT,
               {entry("DATA", "APP.EXE", "", "C:\\OFFICE", common::REPLACE_MODE_REPLACE),
                entry("\\SRC", "", "README.TXT", "C:\\OFFICE\\DOC", common::REPLACE_MODE_NOREPLACE),
                entry(std::string{drive_, ':', '\\'}.append("OTHER").c_str(), "LIB.DLL", "", "", common::REPLACE_MODE_REPLACE)});

  common::JobControlRecord job;
  job.flags = common::JOB_FLAG_PUSH;
  job.recordType = common::JOB_RECORD_TYPE_JOB;
  codec::CopyText(job.packageName, "Office Suite");
  codec::CopyText(job.version, "1.0");
  codec::CopyText(job.distributionServer, "DIST");
  // The list is given by its full path, while the contents list and the script are bare names.
  // "LIST.sdf" and "install.kva" also differ in case from the files written above, and the builder
  // must find them all.
  codec::CopyText(job.distributionListPath, packages + "\\LIST.sdf");
  codec::CopyText(job.contentsListPath, "OFFICE.SCF");
  codec::CopyText(job.scriptPath, "install.kva");
  return job;
}

}  // namespace jobs_test
