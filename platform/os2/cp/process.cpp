// Process ids, sleep, date and time, the environment segment and the current disk.
//
// The 16-bit ids live in the workstation folder, one file per id ("os2/pid/XXXX") holding the
// host process id and its start time, so an id whose process ended (or whose host id was reused
// by another program) is taken again. A process asks for the id of its host id's low 16 bits
// first, so ids stay stable and readable.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/os2/cp/internal.h"

// Gives the process its 16-bit id and answers for time, environment and drives. CurrentPid claims
// an id once through a file in the workstation's pid folder and caches it; HostProcessOf reads the
// same files to turn an id back into a live host process. Both identify a process by host id and
// start time together. DosGetEnv builds its segment on the first call and returns the same one
// afterwards, while DosScanEnv reads the live environment.
extern char** environ;

namespace os2::detail {
namespace {

// Field 22 of /proc/<pid>/stat: the start time in clock ticks; 0 when the process is gone.
unsigned long long StartTimeOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The command name in field 2 may itself hold blanks and parentheses, so counting starts after
  // the last ")". Two characters further on is field 3.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  // Nineteen reads drop fields 3 to 21 and leave the stream at field 22.
  for (int i = 3; i < 22 && rest >> field; ++i) {
  }
  unsigned long long start = 0;
  rest >> start;
  return start;
}

std::filesystem::path PidFile(PID pid) {
  char name[8];
  std::snprintf(name, sizeof name, "%04X", pid);
  return Folder("pid") / name;
}

bool ReadPidFile(PID pid, pid_t& host, unsigned long long& start) {
  std::ifstream in(PidFile(pid));
  return static_cast<bool>(in >> host >> start);
}

bool Alive(pid_t host, unsigned long long start) {
  if (host <= 0) return false;
  // Signal 0 only tests for existence. A refusal for lack of permission still means that the
  // process is there, so only ESRCH counts as gone.
  if (::kill(host, 0) != 0 && errno == ESRCH) return false;
  // A reused host id has another start time, and a process gone since the test gives 0; neither
  // matches the recorded start.
  return StartTimeOf(host) == start;
}

// Guards the cached id and the host id it was claimed for.
std::mutex g_pidMutex;
pid_t g_pidHost = 0;
PID g_pid = 0;

PID ClaimPid() {
  const pid_t self = ::getpid();
  const unsigned long long start = StartTimeOf(self);
  const std::string content = std::to_string(self) + " " + std::to_string(start) + "\n";
  // Host process 70000 is 0x11170, so it first asks for 0x1170 and the file "1170".
  PID candidate = static_cast<PID>(self & 0xFFFF);
  for (int tries = 0; tries < 0x10000; ++tries, ++candidate) {
    // 0 marks a free semaphore and an unknown process, so it is never claimed in this loop.
    if (candidate == 0) continue;
    const std::filesystem::path file = PidFile(candidate);
    // O_EXCL lets just one process create the file, so a free id cannot go to two claimants.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      (void)!::write(fd, content.data(), content.size());
      ::close(fd);
      return candidate;
    }
    pid_t host = 0;
    unsigned long long hostStart = 0;
    if (ReadPidFile(candidate, host, hostStart)) {
      // The file is already ours, for instance after an exec, which keeps the host id and start
      // time but loses the cached value.
      if (host == self && hostStart == start) return candidate;
      if (Alive(host, hostStart)) continue;
    }
    // A dead holder's id: write ours beside it and put it in place in one rename.
    const std::filesystem::path temporary = file.string() + "." + std::to_string(self);
    {
      std::ofstream out(temporary);
      out << content;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    pid_t now = 0;
    unsigned long long nowStart = 0;
    // Reading back shows whether another claimant's rename has replaced ours; if so, the next id
    // is tried.
    if (!ec && ReadPidFile(candidate, now, nowStart) && now == self) return candidate;
  }
  return static_cast<PID>(self & 0xFFFF);
}

}  // namespace

std::filesystem::path Folder(std::string_view name) {
  std::filesystem::path folder = dos::WorkstationRoot() / "os2" / std::string(name);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

PID CurrentPid() {
  std::lock_guard lock(g_pidMutex);
  // A forked child inherits the cached id but has another host id, so it claims one of its own.
  if (g_pid == 0 || g_pidHost != ::getpid()) {
    g_pidHost = ::getpid();
    g_pid = ClaimPid();
  }
  return g_pid;
}

pid_t HostProcessOf(PID pid) {
  pid_t host = 0;
  unsigned long long start = 0;
  // An id whose file is unreadable or whose holder has ended gives 0, the same as id 0 itself.
  if (pid == 0 || !ReadPidFile(pid, host, start) || !Alive(host, start)) return 0;
  return host;
}

}  // namespace os2::detail

using namespace os2::detail;

USHORT DosGetPID(PIDINFO* info) {
  if (info == nullptr) return ERROR_INVALID_PARAMETER;
  info->pid = CurrentPid();
  info->tid = 1;
  info->pidParent = 0;
  return NO_ERROR;
}

USHORT DosSleep(ULONG milliseconds) {
  if (dos::IsClockPinned()) {
    dos::AdvanceClockMilliseconds(milliseconds);
    return NO_ERROR;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return NO_ERROR;
}

USHORT DosGetDateTime(DATETIME* dateTime) {
  if (dateTime == nullptr) return ERROR_INVALID_PARAMETER;
  const std::int64_t ms = dos::NowMilliseconds();
  const std::tm local = dos::LocalTime(ms / 1000);
  dateTime->hours = static_cast<UCHAR>(local.tm_hour);
  dateTime->minutes = static_cast<UCHAR>(local.tm_min);
  dateTime->seconds = static_cast<UCHAR>(local.tm_sec);
  // The remainder in milliseconds is cut, not rounded: 1239 ms gives 23 hundredths.
  dateTime->hundredths = static_cast<UCHAR>((ms % 1000) / 10);
  dateTime->day = static_cast<UCHAR>(local.tm_mday);
  dateTime->month = static_cast<UCHAR>(local.tm_mon + 1);
  dateTime->year = static_cast<USHORT>(local.tm_year + 1900);
  // tm_gmtoff counts seconds east of UTC, hence the sign: 3600 becomes -60.
  dateTime->timezone = static_cast<SHORT>(-local.tm_gmtoff / 60);
  dateTime->weekday = static_cast<UCHAR>(local.tm_wday);
  return NO_ERROR;
}

namespace {

// The program name and the argument string as the system handed them over: the host's arguments
// joined by blanks, one that holds a blank in double quotes.
std::string ArgumentString(const std::vector<std::string>& argv) {
  std::string out;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (i > 1) out.push_back(' ');
    const std::string& arg = argv[i];
    // Only an argument with a blank or tab is quoted; a quote in any other argument passes
    // unchanged.
    if (arg.find_first_of(" \t") == std::string::npos) {
      out += arg;
      continue;
    }
    out.push_back('"');
    for (char c : arg) {
      // Quotes inside a quoted argument are doubled: say "hi" becomes "say ""hi""".
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

std::vector<std::string> HostArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> argv;
  std::string arg;
  while (std::getline(in, arg, '\0')) argv.push_back(arg);
  return argv;
}

}  // namespace

USHORT DosGetEnv(PSEL environment, PUSHORT cmdOffset) {
  if (environment == nullptr || cmdOffset == nullptr) return ERROR_INVALID_PARAMETER;
  static std::mutex mutex;
  static SEL segment = 0;
  static USHORT offset = 0;
  std::lock_guard lock(mutex);
  // The segment is a snapshot: variables changed after the first successful call do not appear in
  // it. A failed attempt leaves segment at 0, so the next call builds again.
  if (segment == 0) {
    std::string block;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      block += *e;
      block.push_back('\0');
    }
    block.push_back('\0');
    const std::vector<std::string> argv = HostArguments();
    // The program name follows the extra NUL. With "A=1" as the only variable, its four bytes and
    // that NUL put the name at offset 5.
    const std::size_t at = block.size();
    block += argv.empty() ? std::string() : argv[0];
    block.push_back('\0');
    block += ArgumentString(argv);
    block.push_back('\0');
    // The size must fit a USHORT. A block of 65536 bytes would be cast to 0.
    if (block.size() > 0xFFFF) return ERROR_NOT_ENOUGH_MEMORY;
    SEL sel = 0;
    if (USHORT rc = DosAllocSeg(static_cast<USHORT>(block.size()), &sel, SEG_NONSHARED); rc != NO_ERROR) return rc;
    std::memcpy(MAKEP(sel, 0), block.data(), block.size());
    segment = sel;
    offset = static_cast<USHORT>(at);
  }
  *environment = segment;
  *cmdOffset = offset;
  return NO_ERROR;
}

// The pointer leads into the process's own environment: the caller must not free it, and a later
// change of the variable may invalidate it. When nothing is found, value is left as it was.
USHORT DosScanEnv(PCSZ name, PCSZ* value) {
  if (name == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
  const char* found = std::getenv(name);
  if (found == nullptr) return ERROR_ENVVAR_NOT_FOUND;
  *value = found;
  return NO_ERROR;
}

USHORT DosQCurDisk(PUSHORT drive, PULONG driveMap) {
  if (drive == nullptr || driveMap == nullptr) return ERROR_INVALID_PARAMETER;
  *drive = static_cast<USHORT>(dos::GetCurrentDrive() - 'A' + 1);
  ULONG map = 0;
  // Drives A and C give 1 + 4 = 5. The shift relies on capital letters from A on.
  for (const dos::DriveEntry& entry : dos::ListDrives()) map |= 1u << (entry.letter - 'A');
  *driveMap = map;
  return NO_ERROR;
}
