// A throw-away workstation for the LAN copy tests: drive C: with the receive directory and the
// enciphered communications configuration file, drive F: with the router directory, the PC
// configuration, and helpers that run built programs as processes and read what they left.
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

#include "platform/codec/codec.h"
#include "platform/wsacc/tests/log_fixture.h"
#include "platform/wsacc/tests/temp_workstation.h"
#include "workstation/kvftlc/comm_config.h"
#include "workstation/sfl/sfl_record.h"

namespace kvtest {

namespace fs = std::filesystem;

// Runs built programs as child processes, keeps their exit code and standard output, and writes or
// reads the host files they work on. Drive maps a letter to a directory of the temporary
// workstation, and tests pass paths built from it to WriteHostFile and ReadHostFile.
// EncipherConfig first sets up the cipher, whose state outlives the call, and then enciphers in
// place. EncodeSfl and DecodeSfl turn record lists into joined fixed-length images and back.
struct TLanCopyRun {
  int exitCode = -1;
  std::string printed;
};

inline constexpr const char* LANCOPY_CLOCK = "2026-12-21T10:00:00";

// Runs a built program in cwd with the extra environment (an empty value unsets a variable).
inline TLanCopyRun RunBuilt(const std::string& name, const std::vector<std::string>& arguments,
                            const std::map<std::string, std::string>& environment = {}, const fs::path& cwd = {}) {
  // A relative directory is resolved after the child's chdir, so a caller that passes cwd needs an
  // absolute KV_BIN_DIR.
  const char* binDir = std::getenv("KV_BIN_DIR");
  const std::string program = std::string(binDir != nullptr ? binDir : ".") + "/" + name;
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // 126 marks a directory that could not be entered, 127 a program that could not be started.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::setenv("KV_CLOCK", LANCOPY_CLOCK, 1);
    ::unsetenv("KV_KBD_SCRIPT");
    // Applied after the two defaults above, so a caller can override the clock or supply a
    // keyboard script.
    for (const auto& [key, value] : environment) {
      if (value.empty())
        ::unsetenv(key.c_str());
      else
        ::setenv(key.c_str(), value.c_str(), 1);
    }
    // The pointers borrow from program and arguments, which must stay alive until execv; the list
    // must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  TLanCopyRun result;
  char buffer[4096];
  // Reading ends only when every write end is closed, hence the parent's close above. Draining
  // before waitpid keeps a child that prints more than the pipe holds from blocking forever.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.printed.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline fs::path Drive(char letter) { return TempWorkstation() / "drives" / std::string(1, letter); }

inline void WriteHostFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
inline std::string ReadHostFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The plain text enciphered as the configuration writer does, block by block at each offset.
inline std::string EncipherConfig(std::string text, const kvftlc::CipherKey& key = kvftlc::CommConfigKey()) {
  EXPECT_EQ(kvftlc::CipherRequest(kvftlc::CIPHER_SET_UP, key.size(), 0, key.data(), nullptr), 0);
  // A text of 700 bytes goes as 512 bytes at offset 0 and 188 at offset 512.
  for (std::size_t offset = 0; offset < text.size(); offset += 512) {
    auto* block = reinterpret_cast<std::uint8_t*>(text.data() + offset);
    const std::size_t length = std::min<std::size_t>(512, text.size() - offset);
    kvftlc::CipherRequest(kvftlc::CIPHER_ENCIPHER, length, static_cast<std::uint16_t>(offset), block, block);
  }
  return text;
}

inline std::string EncodeSfl(const std::vector<sfl::SendFileListRecord>& records) {
  std::string bytes;
  for (const sfl::SendFileListRecord& record : records) {
    std::array<std::uint8_t, sfl::SFL_RECORD_LENGTH> one{};
    sfl::EncodeSflRecord(record, one);
    bytes.append(one.begin(), one.end());
  }
  return bytes;
}
inline std::vector<sfl::SendFileListRecord> DecodeSfl(const std::string& bytes) {
  std::vector<sfl::SendFileListRecord> records;
  // A trailing piece shorter than a record is dropped.
  for (std::size_t at = 0; at + sfl::SFL_RECORD_LENGTH <= bytes.size(); at += sfl::SFL_RECORD_LENGTH) {
    std::array<std::uint8_t, sfl::SFL_RECORD_LENGTH> one{};
    std::copy_n(bytes.begin() + static_cast<long>(at), one.size(), one.begin());
    records.push_back(sfl::DecodeSflRecord(one));
  }
  return records;
}

}  // namespace kvtest
