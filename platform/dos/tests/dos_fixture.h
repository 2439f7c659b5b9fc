// Test support for the DOS layer: a fresh workstation and network root per test, host-side file
// helpers, and a second process (the dos_test_helper program) to meet across process lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace dos::testing {

class TDosTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Host paths of the temporary tree.
  std::filesystem::path Temp() const { return temp_; }
  std::filesystem::path Workstation() const { return temp_ / "ws"; }
  std::filesystem::path DriveFolder(char letter) const { return Workstation() / "drives" / std::string(1, letter); }

  // Writes a host file, making its folders.
  static void WriteHostFile(const std::filesystem::path& path, const std::string& bytes);
  static std::string ReadHostFile(const std::filesystem::path& path);
  static std::vector<std::string> HostNames(const std::filesystem::path& dir);

 private:
  std::filesystem::path temp_;
};

// The helper program run as a real second process. Its commands print one line per answer:
//   hold PATH MODE   open and keep the file open until stdin closes
//   open PATH MODE   open, print the result and exit
//   map L ROOT TAG / unmap L / query L / resolve PATH / now
//   mapfree FIRST ROOT TAG run|workstation   map the first free letter, print "rc letter"
//   mapfreehold ...  the same, then keep running until stdin closes
//   hostrename FROM TO / hostlink TARGET LINK / hostremove PATH / hostwrite PATH TEXT
//                    host changes made beside the layer, printing 0 or the error
class THelperProcess {
 public:
  explicit THelperProcess(const std::vector<std::string>& args);
  ~THelperProcess();
  THelperProcess(const THelperProcess&) = delete;
  THelperProcess& operator=(const THelperProcess&) = delete;

  std::string ReadLine();
  void CloseInput();  // lets a "hold" finish
  int Wait();

 private:
  int pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

// Runs a helper command to its end and gives its first line.
std::string RunHelper(const std::vector<std::string>& args);

}  // namespace dos::testing
