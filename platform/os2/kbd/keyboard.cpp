// The keyboard: a script of keys, the terminal in raw mode, or no keys at all.
//
// The terminal's state from before the first read is kept in static storage, so the handlers of
// terminating signals can put it back (tcsetattr is safe there) before the signal ends the
// program as it would have; an exit restores it through atexit.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/dos/clock.h"
#include "platform/os2/kbd/kbdcalls.h"

namespace {

std::mutex g_mutex;
bool g_initialised = false;
std::optional<std::deque<UCHAR>> g_script;  // set: keys come from it
std::optional<UCHAR> g_lookahead;           // a terminal key that was peeked at

termios g_saved{};
volatile sig_atomic_t g_raw = 0;
constexpr int RESTORING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminal() {
  if (g_raw) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    g_raw = 0;
  }
}

void OnTerminatingSignal(int signal) {
  RestoreTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void EnterRawMode() {
  if (g_raw || !::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_saved) != 0) return;
  termios raw = g_saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  g_raw = 1;
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(RestoreTerminal);
    for (int s : RESTORING_SIGNALS) {
      struct sigaction old {};
      ::sigaction(s, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;  // a signal the program ignores stays ignored
      struct sigaction action {};
      action.sa_handler = OnTerminatingSignal;
      sigemptyset(&action.sa_mask);
      ::sigaction(s, &action, nullptr);
    }
  }
}

void InitialiseLocked() {
  if (g_initialised) return;
  g_initialised = true;
  if (const char* keys = std::getenv("KV_KBD_SCRIPT"); keys != nullptr)
    g_script = std::deque<UCHAR>(keys, keys + std::char_traits<char>::length(keys));
}

// The next terminal key, waiting for it or not.
std::optional<UCHAR> TerminalKey(bool wait) {
  if (g_lookahead) return g_lookahead;
  if (!::isatty(STDIN_FILENO)) return std::nullopt;
  EnterRawMode();
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int ready = 0;
  while ((ready = ::poll(&p, 1, wait ? -1 : 0)) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return std::nullopt;
  UCHAR c = 0;
  if (::read(STDIN_FILENO, &c, 1) != 1) return std::nullopt;
  g_lookahead = c;
  return c;
}

std::optional<UCHAR> NextKey(bool wait) {
  InitialiseLocked();
  if (g_script) {
    if (g_script->empty()) return std::nullopt;
    return g_script->front();
  }
  return TerminalKey(wait);
}

void Take() {
  if (g_script) {
    if (!g_script->empty()) g_script->pop_front();
  } else {
    g_lookahead.reset();
  }
}

UCHAR ScanCodeOf(UCHAR c) {
  switch (c) {
    case 27: return 0x01;
    case '\r':
    case '\n': return 0x1C;
    case '\b': return 0x0E;
    case '\t': return 0x0F;
    case ' ': return 0x39;
    default: return 0;
  }
}

void Fill(PKBDKEYINFO key, std::optional<UCHAR> c) {
  *key = KBDKEYINFO{};
  if (!c) return;
  key->chChar = *c == '\n' ? '\r' : *c;  // Enter gives a carriage return
  key->chScan = ScanCodeOf(*c);
  key->fbStatus = KBDTRF_FINAL_CHAR_IN;
  key->time = static_cast<ULONG>(dos::NowMilliseconds());
}

}  // namespace

USHORT KbdCharIn(PKBDKEYINFO key, USHORT wait, HKBD /*keyboard*/) {
  if (key == nullptr) return 87;  // ERROR_INVALID_PARAMETER
  std::lock_guard lock(g_mutex);
  const std::optional<UCHAR> c = NextKey(wait == IO_WAIT);
  Fill(key, c);
  if (c) Take();
  return 0;
}

USHORT KbdPeek(PKBDKEYINFO key, HKBD /*keyboard*/) {
  if (key == nullptr) return 87;
  std::lock_guard lock(g_mutex);
  Fill(key, NextKey(false));
  return 0;
}

USHORT VioWrtTTY(const char* text, USHORT length, HVIO /*screen*/) {
  if (text == nullptr && length != 0) return 87;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(STDOUT_FILENO, text + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 5;  // ERROR_ACCESS_DENIED
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

void os2::SetKeyScript(std::string keys) {
  std::lock_guard lock(g_mutex);
  g_initialised = true;
  g_script = std::deque<UCHAR>(keys.begin(), keys.end());
}

void os2::RestoreKeyboard() {
  std::lock_guard lock(g_mutex);
  RestoreTerminal();
}
