// kvlcparent: a stand-in for the program that starts a LAN copy session with /P and shows what it
// posts. It runs the session as a child, opens the child's mailbox by name, takes each posted
// text under the mailbox's semaphore and prints it, and asks for a stop (ESC ESC in the key
// codes) after a number of texts or when it gets SIGINT. It ends with the child's exit code.
//
//   kvlcparent [--suffix NAME] [--stop-after N] PROGRAM [ARGUMENTS...]
//   kvlcparent encipher PLAIN OUT     (writes a communications configuration file)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/os2/cp/doscalls.h"
#include "workstation/kvftlc/comm_config.h"
#include "workstation/kvftlc/parent_mailbox.h"

namespace {

volatile std::sig_atomic_t g_stopAsked = 0;

void Usage() {
  std::fputs(
      "usage: kvlcparent [--suffix NAME] [--stop-after N] PROGRAM [ARGUMENTS...]\n"
      "       kvlcparent encipher PLAIN OUT\n",
      stderr);
}

// Enciphers a plain file as the configuration writer does: each 512-byte block at its offset.
int Encipher(const char* plainPath, const char* outPath) {
  std::ifstream in(plainPath, std::ios::binary);
  if (!in) return 2;
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  const kvftlc::CipherKey key = kvftlc::CommConfigKey();
  if (kvftlc::CipherRequest(kvftlc::CIPHER_SET_UP, key.size(), 0, key.data(), nullptr) != 0) return 3;
  for (std::size_t offset = 0; offset < bytes.size(); offset += 512) {
    auto* block = reinterpret_cast<std::uint8_t*>(bytes.data() + offset);
    const std::size_t length = bytes.size() - offset < 512 ? bytes.size() - offset : 512;
    kvftlc::CipherRequest(kvftlc::CIPHER_ENCIPHER, length, static_cast<std::uint16_t>(offset & 0xFFFF), block, block);
  }
  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << bytes;
  return out ? 0 : 4;
}

bool ChildRunning(pid_t child, int& status) { return ::waitpid(child, &status, WNOHANG) == 0; }

// The child's mailbox: its 16-bit id is its host id's low word or one of the next ones.
SEL FindMailbox(pid_t child, const std::string& suffix) {
  for (unsigned step = 0; step < 256; ++step) {
    const auto pid = static_cast<std::uint16_t>((static_cast<unsigned>(child) + step) & 0xFFFF);
    SEL selector = 0;
    if (DosGetShrSeg(kvftlc::ParentMailboxName(pid, suffix).c_str(), &selector) == NO_ERROR) return selector;
  }
  return 0;
}

// Takes a posted text, if there is one (took); true when it was the session's last.
bool TakeText(std::uint8_t* box, bool askStop, bool& asked, bool& took) {
  took = false;
  auto* semaphore = reinterpret_cast<PDOSFSRSEM>(box);
  const USHORT rc = DosFSRamSemRequest(semaphore, SEM_IMMEDIATE_RETURN);
  if (rc != NO_ERROR && rc != ERROR_SEM_OWNER_DIED) return false;
  bool last = false;
  std::uint8_t& state = box[kvftlc::MAILBOX_STATE_OFFSET];
  if (state == kvftlc::MAILBOX_TEXT_POSTED) {
    took = true;
    char text[kvftlc::MAILBOX_TEXT_LENGTH + 1] = {};
    std::memcpy(text, box + kvftlc::MAILBOX_TEXT_OFFSET, kvftlc::MAILBOX_TEXT_LENGTH);
    std::fputs(text, stdout);
    std::fflush(stdout);
    last = kvftlc::TRANSFER_DONE_TEXT == text;
    if (askStop && !asked) {
      box[kvftlc::MAILBOX_TEXT_OFFSET] = kvftlc::KEY_ESC;
      box[kvftlc::MAILBOX_TEXT_OFFSET + 1] = kvftlc::KEY_ESC;
      state = kvftlc::MAILBOX_KEYS_POSTED;
      asked = true;
    } else {
      state = kvftlc::MAILBOX_EMPTY;
    }
  }
  DosFSRamSemClear(semaphore);
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "encipher") return Encipher(args[1].c_str(), args[2].c_str());
  std::string suffix = "PARENT";
  long stopAfter = -1;
  std::size_t first = 0;
  while (first + 1 < args.size() && args[first].rfind("--", 0) == 0) {
    if (args[first] == "--suffix")
      suffix = args[first + 1];
    else if (args[first] == "--stop-after")
      stopAfter = std::strtol(args[first + 1].c_str(), nullptr, 10);
    else
      break;
    first += 2;
  }
  if (first >= args.size()) {
    Usage();
    return 2;
  }
  for (char& c : suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::signal(SIGINT, [](int) { g_stopAsked = 1; });

  std::vector<std::string> childArgs(args.begin() + static_cast<long>(first), args.end());
  childArgs.push_back("/P" + suffix);
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argvChild;
    for (std::string& a : childArgs) argvChild.push_back(a.data());
    argvChild.push_back(nullptr);
    ::execvp(argvChild[0], argvChild.data());
    ::_exit(127);
  }

  int status = 0;
  bool running = true;
  SEL mailbox = 0;
  while (mailbox == 0 && (running = ChildRunning(child, status))) {
    mailbox = FindMailbox(child, suffix);
    if (mailbox == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (mailbox != 0) {
    auto* box = static_cast<std::uint8_t*>(MAKEP(mailbox, 0));
    long taken = 0;
    bool asked = false;
    for (;;) {
      const bool askStop = g_stopAsked != 0 || (stopAfter >= 0 && taken + 1 >= stopAfter);
      bool took = false;
      if (TakeText(box, askStop, asked, took)) break;
      if (took) ++taken;
      if (!(running = ChildRunning(child, status))) {
        TakeText(box, false, asked, took);  // the text posted just before it ended
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    DosFreeSeg(mailbox);
  }
  if (running) ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
