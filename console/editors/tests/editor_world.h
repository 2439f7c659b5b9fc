// The console as its start-up leaves it, for the editor tests: the distribution server made by
// kvnet and installed by the installer's steps, this workstation logged in as the console user, the main window
// started in this process (drive F: mapped to the install volume, g_console filled), and the
// server and client databases filled as the installer fills them:
//   SDKRSRVR.DAT  STAGE1 (flags 0), RELAY1 (relay of STAGE1, flags 1), STAGE2 (flags 0x0100)
//   SDKVCLNT.DAT  WS01, WS02, WORKSTATION9 of STAGE1; WS10 of RELAY1
// Files are looked at as bytes on the host, through the server's SYS volume.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/app/console_app.h"
#include "console/app/console_window.h"
#include "console/app/tests/console_test_support.h"
#include "platform/codec/codec.h"
#include "platform/ui/driver.h"

namespace console::testing {

using TBytes = std::vector<std::uint8_t>;

class TEditorWorld : public TConsoleTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the action under the driver's steps; every step must be used. The driver's transcript.
  std::vector<std::string> Drive(std::vector<ui::TStep> steps, const std::function<void()>& action);
  // A command of the main window's menu under the steps.
  std::vector<std::string> Command(UINT id, std::vector<ui::TStep> steps);

  // A file of the packages directory on the host.
  std::filesystem::path Packages(std::string_view name) const;
  TBytes Bytes(std::string_view packagesName) const;
  void PutBytes(std::string_view packagesName, const TBytes& bytes) const;
  template <typename R, std::size_t N>
  std::vector<R> Records(std::string_view packagesName, const codec::Layout<R, N>& layout) const;
  template <typename R, std::size_t N>
  void PutRecords(std::string_view packagesName, const codec::Layout<R, N>& layout, const std::vector<R>& records) const;

  // The items of a list box of the window.
  static std::vector<std::string> Items(HWND window, int id);

  std::unique_ptr<TConsoleApp> app_;
  TConsoleWindow* window_ = nullptr;
};

template <typename R, std::size_t N>
std::vector<R> TEditorWorld::Records(std::string_view packagesName, const codec::Layout<R, N>& layout) const {
  const TBytes bytes = Bytes(packagesName);
  EXPECT_EQ(bytes.size() % layout.size, 0u) << packagesName;
  std::vector<R> records(bytes.size() / layout.size);
  for (std::size_t i = 0; i < records.size(); ++i)
    codec::Decode(layout, std::span<const std::uint8_t>(bytes).subspan(i * layout.size, layout.size), records[i]);
  return records;
}

template <typename R, std::size_t N>
void TEditorWorld::PutRecords(std::string_view packagesName, const codec::Layout<R, N>& layout,
                              const std::vector<R>& records) const {
  TBytes bytes(layout.size * records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    codec::Encode(layout, records[i], std::span(bytes).subspan(i * layout.size, layout.size));
  PutBytes(packagesName, bytes);
}

}  // namespace console::testing
