// A distribution server as the installer leaves it and the console as its start-up leaves it, for
// the job tests: server DIST with volume VOL1 mapped as the console's drive, the KELVAN tree with
// DISTRIB.JAF, the status databases and the queue KRSD_DIST_JOB_QUEUE, the catalogue loaded, an
// application with a main window, and g_console filled. Files are written and read through the
// DOS layer with the record codec, as the console's own helpers do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/job_records.h"
#include "common/status_records.h"
#include "platform/netos/server/server.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/owl/owl.h"
#include "platform/ui/driver.h"

namespace jobs_test {

using TBytes = std::vector<std::uint8_t>;

class TJobWorld : public netos::testing::TNetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- files on the console's drive (paths with or without the drive letter) ----
  void WriteFile(std::string_view path, const TBytes& bytes);
  TBytes ReadFile(std::string_view path);
  bool Exists(std::string_view path);
  void SetJobCounter(std::uint32_t counter);
  std::uint32_t JobCounter();
  // Every file below a directory of the drive, as "NAME" or "SUB\NAME", sorted.
  std::vector<std::string> FilesBelow(std::string_view directory);
  std::filesystem::path HostPath(std::string_view path);

  template <typename R, std::size_t N>
  void WriteRecords(std::string_view path, const codec::Layout<R, N>& layout, const std::vector<R>& records);
  template <typename R, std::size_t N>
  std::vector<R> ReadRecords(std::string_view path, const codec::Layout<R, N>& layout);

  std::vector<common::NodeRecord> NodeRows();
  std::vector<common::ReportRecord> ReportRows();

  // ---- the queue, seen from the server itself ----
  std::vector<netos::QueueJobEntry> QueueJobs();
  std::uint32_t QueueStatus();

  // ---- the package of most tests ----
  // Package KR0000 "Office Suite" 1.0: script install.kva, contents list OFFICE.SCF of three
  // files, distribution list LIST.sdf of SRV1 (no clients), SRV2 (WS01, WS02) and SRV3 (WS03).
  common::JobControlRecord WriteOfficePackage();
  static common::ServerEntry Server(std::string_view name, std::string_view clientList = {}, std::uint16_t flags = 0);

  // Runs the steps against whatever the body does; fails the test when steps are left over. The
  // probes run, if set, when help is asked for and when a message box is shown (before its answer):
  // the moments a test looks at the world while a dialog is up.
  template <typename F>
  void Drive(std::vector<ui::TStep> steps, F&& body);
  std::function<void()> onHelp_;
  std::function<void(const win::MessageBoxEntry&)> onMessageBox_;

  HWND MainWindow() const { return main_ != nullptr ? main_->HWindow : nullptr; }
  void PumpMessages();

  char drive_ = 0;
  std::uint32_t queueId_ = 0;
  owl::TApplication* application_ = nullptr;
  owl::TWindow* main_ = nullptr;
};

std::string Text(const TBytes& bytes);
TBytes Bytes(std::string_view text);
// A file's bytes of `size`, from a seed, so that no two fixture files are alike.
TBytes Pattern(std::size_t size, std::uint8_t seed);

template <typename R, std::size_t N>
void TJobWorld::WriteRecords(std::string_view path, const codec::Layout<R, N>& layout, const std::vector<R>& records) {
  TBytes bytes(layout.size * records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    codec::Encode(layout, records[i], std::span(bytes).subspan(i * layout.size, layout.size));
  WriteFile(path, bytes);
}

template <typename R, std::size_t N>
std::vector<R> TJobWorld::ReadRecords(std::string_view path, const codec::Layout<R, N>& layout) {
  TBytes bytes = ReadFile(path);
  EXPECT_EQ(bytes.size() % layout.size, 0u) << path;
  std::vector<R> records(bytes.size() / layout.size);
  for (std::size_t i = 0; i < records.size(); ++i)
    codec::Decode(layout, std::span<const std::uint8_t>(bytes).subspan(i * layout.size, layout.size), records[i]);
  return records;
}

class TProbeDriver : public ui::THeadlessDriver {
 public:
  TProbeDriver(std::vector<ui::TStep> steps, const std::function<void()>& onHelp,
               const std::function<void(const win::MessageBoxEntry&)>& onMessageBox)
      : ui::THeadlessDriver(std::move(steps)), onHelp_(onHelp), onMessageBox_(onMessageBox) {}
  void OnHelpRequest(const win::HelpRequestEntry& request) override {
    if (onHelp_) onHelp_();
    ui::THeadlessDriver::OnHelpRequest(request);
  }
  std::optional<int> OnMessageBox(const win::MessageBoxEntry& box) override {
    if (onMessageBox_) onMessageBox_(box);
    return ui::THeadlessDriver::OnMessageBox(box);
  }

 private:
  const std::function<void()>& onHelp_;
  const std::function<void(const win::MessageBoxEntry&)>& onMessageBox_;
};

template <typename F>
void TJobWorld::Drive(std::vector<ui::TStep> steps, F&& body) {
  TProbeDriver driver(std::move(steps), onHelp_, onMessageBox_);
  driver.Attach();
  try {
    body();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the run stopped: " << e.what();
  }
  driver.Detach();
  EXPECT_TRUE(driver.Finished()) << "steps left, next: " << driver.NextStepText();
}

}  // namespace jobs_test
