// Process tests of the feedback programs: a staging server made and a workstation logged in and
// mapped by the built kvnet (the password on its standard input), the feedback queue made as the
// installer makes it, and the program under test run from KV_BIN_DIR with an environment of the
// case's own. Helpers read what a run left: the queue's jobs and their files.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/feedback_records.h"
#include "common/tests/fixture_bytes.h"
#include "platform/netos/krcalls/tests/face_network.h"

namespace kvtest {

struct TRunResult {
  int exitCode = -1;
  std::string printed;
};

inline std::filesystem::path BuiltProgram(const std::string& name) {
  const char* binDir = std::getenv("KV_BIN_DIR");
  return std::filesystem::path(binDir != nullptr ? binDir : ".") / name;
}

// Runs a built program with this process's environment plus `environment` (an empty value
// unsets the variable), `input` on its standard input; what it printed on standard output.
inline TRunResult RunProgram(const std::string& name, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment = {},
                             const std::string& input = "") {
  const std::string program = BuiltProgram(name).string();
  int out[2];
  int in[2];
  if (::pipe(out) != 0 || ::pipe(in) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(in[0], STDIN_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::close(in[0]);
    ::close(in[1]);
    for (const auto& [key, value] : environment) {
      if (value.empty())
        ::unsetenv(key.c_str());
      else
        ::setenv(key.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(in[0]);
  if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) ADD_FAILURE() << "stdin of " << name;
  ::close(in[1]);
  TRunResult result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.printed.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline constexpr std::uint32_t STAGE_NETWORK = 0x0000ABCD;

class TFeedbackRun : public TFaceNetwork {
 protected:
  // Server STAGE (network number 0000ABCD) with SYS:KELVAN, its feedback queue 0000ABCD_SFQ, the
  // workstation logged in as SUPERVISOR with F: mapped to SYS:KELVAN, all through kvnet.
  void SetUpStagingServer() {
    Kvnet({"server", "create", "STAGE", "--address", "0000ABCD0000000000010451"}, "secret\n");
    MakeServerFolder("STAGE", "SYS", "KELVAN/OS2CODE");
    queue_ = MakeQueue("STAGE", "0000ABCD_SFQ");
    Kvnet({"login", "STAGE", "SUPERVISOR"}, "secret\n");
    Kvnet({"map", "F:", "STAGE/SYS:KELVAN"});
  }

  static void Kvnet(const std::vector<std::string>& arguments, const std::string& input = "") {
    const TRunResult result = RunProgram("kvnet", arguments, {}, input);
    ASSERT_EQ(result.exitCode, 0) << arguments[0] << " " << result.printed;
  }

  std::filesystem::path ServerFolder(const std::string& relative) const {
    return netos::ServerDirectory("STAGE") / "volumes" / "SYS" / relative;
  }

  static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A script log longer than one copy block, so the copy's block steps show.
  static std::string ScriptLog() {
    std::string log;
    for (int line = 0; log.size() < 5000; ++line) log += "LINE " + std::to_string(line) + " OF THE SCRIPT LOG\r\n";
    return log;
  }

  // The header a run for this job and record should write, as the offsets lay it out.
  static std::string ExpectedHeader(std::uint16_t jobNumber, const std::string& user, std::uint16_t returnCode,
                                    std::uint16_t feedbackCount, bool logPresent) {
    fixture::TBytes header(common::FEEDBACK_HEADER_SIZE);
    header.U16(0, 1).U16(2, jobNumber).Text(4, user).Text(53, "STAGE");
    header.U32(102, static_cast<std::uint32_t>(TEST_CLOCK)).U16(106, 23).U16(108, returnCode);
    header.U16(110, feedbackCount).U16(241, logPresent ? 1 : 0);
    return std::string(header.Bytes().begin(), header.Bytes().end());
  }

  // The started jobs' files, in the order entered; a held job fails the test.
  std::vector<std::string> StartedJobFiles() {
    std::vector<std::string> files;
    for (const netos::QueueJobEntry& job : Jobs("STAGE", queue_)) {
      EXPECT_TRUE(job.started) << job.number;
      EXPECT_STREQ(reinterpret_cast<const char*>(job.entry.data() + 130), "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
      EXPECT_EQ(codec::GetU32(job.entry.data() + 22), 0xFFFFFFFFu);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.entry.data() + 26), 6), std::string(6, '\xFF'));
      files.push_back(JobFile("STAGE", queue_, job.number));
    }
    return files;
  }

  netos::ObjectId queue_ = 0;
};

}  // namespace kvtest
