// kvagent: the stand-in for the resident workstation agent. It goes resident in the
// workstation's real-mode memory (the handler of interrupt 60h and its 640-byte command
// mailbox), posts one command at a time into the mailbox and reads the result back.
//
//   kvagent load                  go resident; the mailbox starts empty
//   kvagent unload                leave memory (the vector goes back to 0:0)
//   kvagent post WORD [TOKEN...]  the command word and its tokens, one string each
//   kvagent line "TEXT"           a command line cut into tokens at blanks ("..." keeps blanks)
//   kvagent result                "state N", "code N", then the text area's text
//
// A post is refused (exit 1) while a command is waiting or running; a command that does not
// fit the text area is refused (exit 2). The state word is written last, after the strings.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/receiver_records.h"
#include "platform/win/kernel.h"

namespace {

using namespace common;

constexpr WORD RESIDENT_SEGMENT = 0x9000;
constexpr WORD HANDLER_OFFSET = 0x0100;
constexpr WORD MAILBOX_OFFSET = 0x0200;

std::uint8_t* Mailbox() {
  RealModeRegisters call;
  call.ax = AGENT_SIGNATURE;
  call.bx = AGENT_PRESENCE;
  Int86(AGENT_INTERRUPT, call);
  if (call.bx != AGENT_SIGNATURE) return nullptr;
  call.bx = AGENT_MAILBOX_ADDRESS;
  Int86(AGENT_INTERRUPT, call);
  std::span<std::uint8_t> memory = win::RealModeMemory();
  DWORD at = win::RealModeLinear(call.cx, call.dx);
  if (memory.empty() || at + MAILBOX_BYTES > memory.size()) return nullptr;
  return memory.data() + at;
}

int Load() {
  std::span<std::uint8_t> memory = win::RealModeMemory();
  if (memory.empty()) {
    std::fprintf(stderr, "kvagent: the workstation's memory cannot be mapped\n");
    return 1;
  }
  std::memset(memory.data() + win::RealModeLinear(RESIDENT_SEGMENT, MAILBOX_OFFSET), 0, MAILBOX_BYTES);
  if (!win::InstallResidentHandler(AGENT_INTERRUPT, RESIDENT_SEGMENT, HANDLER_OFFSET, AGENT_SIGNATURE,
                                   {{AGENT_PRESENCE, AGENT_SIGNATURE, 0, 0},
                                    {AGENT_MAILBOX_ADDRESS, AGENT_MAILBOX_ADDRESS, RESIDENT_SEGMENT, MAILBOX_OFFSET}})) {
    std::fprintf(stderr, "kvagent: cannot go resident\n");
    return 1;
  }
  std::printf("loaded\n");
  return 0;
}

std::vector<std::string> CutLine(const std::string& line) {
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) tokens.push_back(token);
      token.clear();
      any = false;
    } else {
      token += c;
      any = true;
    }
  }
  if (any) tokens.push_back(token);
  return tokens;
}

int Post(const std::vector<std::string>& strings) {
  std::uint8_t* mailbox = Mailbox();
  if (mailbox == nullptr) {
    std::fprintf(stderr, "kvagent: not loaded\n");
    return 1;
  }
  std::uint16_t state = codec::GetU16(mailbox + MAILBOX_STATE_OFFSET);
  std::uint16_t stage = state & ~MAILBOX_RECEIVER_PRESENT;
  if (stage == MAILBOX_POSTED || stage == MAILBOX_BUSY) {
    std::fprintf(stderr, "kvagent: a command is still waiting or running\n");
    return 1;
  }
  std::vector<std::uint8_t> text;
  for (const std::string& s : strings) {
    if (s.empty()) continue;  // an empty string would end the command early
    text.insert(text.end(), s.begin(), s.end());
    text.push_back(0);
  }
  text.push_back(0);
  if (text.size() > MAILBOX_TEXT_BYTES) {
    std::fprintf(stderr, "kvagent: the command does not fit the mailbox\n");
    return 2;
  }
  std::memset(mailbox + MAILBOX_TEXT_OFFSET, 0, MAILBOX_TEXT_BYTES);
  std::memcpy(mailbox + MAILBOX_TEXT_OFFSET, text.data(), text.size());
  codec::PutU16(mailbox + MAILBOX_CODE_OFFSET, 0);
  codec::PutU16(mailbox + MAILBOX_STATE_OFFSET, static_cast<std::uint16_t>((state & MAILBOX_RECEIVER_PRESENT) | MAILBOX_POSTED));
  std::printf("posted\n");
  return 0;
}

int Result() {
  std::uint8_t* mailbox = Mailbox();
  if (mailbox == nullptr) {
    std::fprintf(stderr, "kvagent: not loaded\n");
    return 1;
  }
  const char* text = reinterpret_cast<const char*>(mailbox + MAILBOX_TEXT_OFFSET);
  std::printf("state %u\ncode %d\n", codec::GetU16(mailbox + MAILBOX_STATE_OFFSET),
              static_cast<std::int16_t>(codec::GetU16(mailbox + MAILBOX_CODE_OFFSET)));
  std::fwrite(text, 1, strnlen(text, MAILBOX_TEXT_BYTES), stdout);
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: kvagent load | unload | post WORD [TOKEN...] | line \"TEXT\" | result\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string verb = argv[1];
  if (verb == "load" && argc == 2) return Load();
  if (verb == "unload" && argc == 2) {
    win::RemoveResidentHandler(AGENT_INTERRUPT);
    std::printf("unloaded\n");
    return 0;
  }
  if (verb == "post" && argc >= 3) return Post(std::vector<std::string>(argv + 2, argv + argc));
  if (verb == "line" && argc == 3) return Post(CutLine(argv[2]));
  if (verb == "result" && argc == 2) return Result();
  return Usage();
}
