// kvnet's terminal: result texts, error messages and password input without echo.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/netos/kvnet/kvnet.h"
#include "platform/netos/server/server.h"

namespace kvnet {

namespace {

// Turns result codes into words, reports errors and reads passwords for the subcommands. Refused
// and BadUsage print the message and also return the exit status, so a caller can end with a
// single return statement. Messages and prompts go to standard error, leaving standard output to a
// command's results. ReadPassword uses ReadLine for both terminal and piped input, and on a
// terminal holds a TNoEcho while it reads.
struct TResultName {
  KrResult code;
  const char* text;
};

// Searched from the top by DescribeResult. A code without an entry is still reported, by its
// number alone.
constexpr TResultName RESULT_NAMES[] = {
    {KR_SUCCESS, "done"},
    {KR_INVALID_DRIVE, "invalid drive"},
    {KR_INVALID_FILE_HANDLE, "invalid file handle"},
    {KR_NO_SUCH_VOLUME, "no such volume"},
    {KR_INVALID_PATH, "invalid path"},
    {KR_NO_SUCH_QUEUE, "no such queue"},
    {KR_QUEUE_FULL, "queue full"},
    {KR_NO_SUCH_JOB, "no such job"},
    {KR_PASSWORD_NOT_UNIQUE, "password not unique"},
    {KR_NOT_ITEM_PROPERTY, "not an item property"},
    {KR_ALREADY_MEMBER, "already a member"},
    {KR_NO_SUCH_MEMBER, "no such member"},
    {KR_NOT_SET_PROPERTY, "not a set property"},
    {KR_NO_SUCH_SEGMENT, "no such segment"},
    {KR_PROPERTY_EXISTS, "property exists"},
    {KR_OBJECT_EXISTS, "already exists"},
    {KR_INVALID_NAME, "invalid name"},
    {KR_WILDCARD_NOT_ALLOWED, "wildcard not allowed"},
    {KR_NO_SET_PRIVILEGE, "no access control rights"},
    {KR_INVALID_SECURITY, "invalid security"},
    {KR_NO_DELETE_PRIVILEGE, "no delete privilege"},
    {KR_NO_CREATE_PRIVILEGE, "no create privilege"},
    {KR_NO_PROPERTY_CREATE_PRIVILEGE, "no property create privilege"},
    {KR_NO_PROPERTY_WRITE_PRIVILEGE, "no property write privilege"},
    {KR_NO_PROPERTY_READ_PRIVILEGE, "no property read privilege"},
    {KR_NO_SUCH_PROPERTY, "no such property"},
    {KR_NO_SUCH_OBJECT, "no such object"},
    {KR_BAD_STATION_NUMBER, "bad station number"},
    {KR_SERVER_FAILURE, "server database failure"},
    {KR_WRONG_PASSWORD, "wrong password"},
    {KR_INVALID_CONNECTION, "no such connection"},
    {KR_INVALID_PARAMETER, "invalid parameter"},
    {KR_NO_FREE_DRIVE, "no free drive letter"},
    {KR_NOT_ATTACHED, "not attached to that server"},
    {KR_NO_FREE_CONNECTION, "no free connection"},
    {KR_NOT_NETWORK_DRIVE, "not a network drive"},
    {KR_UNKNOWN_SERVER, "unknown server"},
};

// Echo off for the life of the object, when standard input is a terminal.
class TNoEcho {
 public:
  TNoEcho() {
    // Fails when standard input is no terminal; active_ then stays false and the destructor
    // changes nothing.
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    // Only echo is switched off, on a copy, so saved_ keeps the settings to restore. Line editing
    // stays as it was, and input still arrives a line at a time.
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // TCSAFLUSH drops what was typed but not yet read, so keys pressed before the prompt don't
    // become part of the password.
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~TNoEcho() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  // A copy would restore the terminal a second time, at the end of its own life.
  TNoEcho(const TNoEcho&) = delete;
  TNoEcho& operator=(const TNoEcho&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

bool ReadLine(std::string& line) {
  line.clear();
  // False only when the input ends before any character is read: a last line without a newline
  // still counts, and an empty line is a valid, empty result.
  if (!std::getline(std::cin, line)) return false;
  // Lines from a file with CR LF endings keep the carriage return after getline; left in, it would
  // become part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

std::string DescribeResult(KrResult rc) {
  for (const auto& name : RESULT_NAMES)
    if (name.code == rc) return std::string(name.text) + " (" + std::to_string(rc) + ")";
  return "result " + std::to_string(rc);
}

int Refused(std::string_view what, KrResult rc) {
  std::cerr << "kvnet: " << what << ": " << DescribeResult(rc) << "\n";
  return EXIT_REFUSED;
}

int BadUsage(std::string_view message) {
  std::cerr << "kvnet: " << message << "\n(see kvnet --help)\n";
  return EXIT_USAGE;
}

bool ReadPassword(std::string_view prompt, bool confirm, std::string& password) {
  password.clear();
  // Piped input gets no prompt and is read once even when `confirm` is set, so a script supplies a
  // single line.
  if (!isatty(STDIN_FILENO)) {
    if (!ReadLine(password)) return false;
  } else {
    // Covers both prompts; leaving this block, by return or at its end, turns echo back on.
    TNoEcho quiet;
    std::cerr << prompt << std::flush;
    bool ok = ReadLine(password);
    // The Enter key isn't echoed either, so the line break has to be written here.
    std::cerr << "\n";
    if (!ok) return false;
    if (confirm) {
      std::string again;
      std::cerr << "Retype " << prompt << std::flush;
      ok = ReadLine(again);
      std::cerr << "\n";
      // Compared as typed, before upper-casing, so "Secret" and "SECRET" count as different. Input
      // that ends at the second prompt is treated the same way, and `password` is left empty.
      if (!ok || again != password) {
        std::cerr << "kvnet: the passwords differ\n";
        password.clear();
        return false;
      }
    }
  }
  password = netos::UpperName(password);
  return true;
}

}  // namespace kvnet
