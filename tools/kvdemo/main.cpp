// kvdemo: writes sample packages and lists and shows what the console recorded of the jobs it
// scheduled; for the console's tests it also lays down, quickly, the part of an installed server
// the console stands on (the installer kvinst makes the real thing).
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/netos/server/server.h"
#include "tools/kvdemo/demo_setup.h"
#include "tools/kvdemo/server_status.h"

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE = R"(usage: kvdemo COMMAND ...

  setup SERVER CONSOLEUSER
        a stand-in of the installer for tests (kvinst installs a server for
        real): on a server that "kvnet server create" made, the job queue
        KRSD_DIST_JOB_QUEUE with CONSOLEUSER in Q_USERS and Q_OPERATORS (the
        user is made when missing: its password is read), the tree
        SYS:\KELVAN with DISTRIB.JAF and the six databases, and WIN.INI
        [kelvan] distsrvr=SERVER on this workstation (KV_WORKSTATION).
        What exists already is kept.
  fixture SERVER [--if-empty] ITEM...
        sample files in SYS:\KELVAN\PACKAGES (with --if-empty only when it
        holds no package file yet):
          pkg:NAME,VERSION[,SCRIPT[,CONTENTS[,FILE+FILE...]]]
                                                 a package file KRnnnn.JCF;
                                                 a script it names is made
                                                 empty, a contents list with
                                                 an entry per FILE, each a
                                                 small file in the folder
                                                 KRnnnn (both only when
                                                 missing)
          list:NAME,SERVER[+CLIENT...][,SERVER...]
                                                 a distribution list NAME.SDF
  status SERVER
        what was recorded of the scheduled jobs: the job directories in
        SYS:\KELVAN\JOBS with their files and host folders, the rows of
        NODES.DAT and REPORTS.DAT, and the jobs on KRSD_DIST_JOB_QUEUE.

Passwords are read from the terminal (without echo) or as one line of
standard input, never from the command line, and upper-cased.
)";

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// One line of standard input; without echo when it is a terminal.
bool ReadPassword(std::string& password) {
  termios saved{};
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::cerr << "Password for the new console user: " << std::flush;
  }
  const bool read = static_cast<bool>(std::getline(std::cin, password));
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << "\n";
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  password = netos::UpperName(password);
  return read && !password.empty();
}

int Failed(const std::string& error) {
  std::cerr << "kvdemo: " << error << "\n";
  return EXIT_FAILED;
}

int BadUsage(const std::string& message) {
  std::cerr << "kvdemo: " << message << " (kvdemo --help)\n";
  return EXIT_USAGE;
}

int RunSetup(const std::vector<std::string>& args) {
  if (args.size() != 3) return BadUsage("setup SERVER CONSOLEUSER");
  kvdemo::TReport report;
  std::string error;
  const bool done = kvdemo::SetUpDistributionServer(args[1], args[2], ReadPassword, report, error);
  for (const std::string& line : report) std::cout << line << "\n";
  return done ? EXIT_DONE : Failed(error);
}

int RunFixture(const std::vector<std::string>& args) {
  if (args.size() < 3) return BadUsage("fixture SERVER [--if-empty] ITEM...");
  const std::string& server = args[1];
  std::size_t first = 2;
  if (args[2] == "--if-empty") {
    bool has = false;
    std::string error;
    if (!kvdemo::HasPackageFiles(server, has, error)) return Failed(error);
    if (has) {
      std::cout << "The packages directory holds packages already; no samples written.\n";
      return EXIT_DONE;
    }
    first = 3;
  }
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& item = args[i];
    std::string error;
    if (item.rfind("pkg:", 0) == 0) {
      const std::vector<std::string> fields = Split(item.substr(4), ',');
      if (fields.size() < 2 || fields.size() > 5 || (fields.size() == 5 && fields[3].empty()))
        return BadUsage("pkg:NAME,VERSION[,SCRIPT[,CONTENTS[,FILE+FILE...]]]");
      kvdemo::TPackageFixture package{fields[0], fields[1], fields.size() > 2 ? fields[2] : "",
                                      fields.size() > 3 ? fields[3] : ""};
      if (fields.size() == 5) package.contentsFiles = Split(fields[4], '+');
      std::string fileName;
      if (!kvdemo::WritePackageFixture(server, package, fileName, error)) return Failed(error);
      std::cout << "Package " << package.name << " " << package.version << " written as " << fileName << ".\n";
    } else if (item.rfind("list:", 0) == 0) {
      const std::vector<std::string> fields = Split(item.substr(5), ',');
      if (fields.size() < 2 || fields[0].empty()) return BadUsage("list:NAME,SERVER[+CLIENT...][,SERVER...]");
      std::vector<kvdemo::TListServerFixture> targets;
      for (std::size_t f = 1; f < fields.size(); ++f) {
        std::vector<std::string> names = Split(fields[f], '+');
        targets.push_back({names[0], std::vector<std::string>(names.begin() + 1, names.end())});
      }
      if (!kvdemo::WriteDistListFixture(server, fields[0], targets, error)) return Failed(error);
      std::cout << "Distribution list " << fields[0] << " written with " << targets.size() << " server(s).\n";
    } else {
      return BadUsage("unknown fixture item " + item);
    }
  }
  return EXIT_DONE;
}

int RunStatus(const std::vector<std::string>& args) {
  if (args.size() != 2) return BadUsage("status SERVER");
  kvdemo::TReport report;
  std::string error;
  const bool done = kvdemo::ReportServerStatus(args[1], report, error);
  for (const std::string& line : report) std::cout << line << "\n";
  return done ? EXIT_DONE : Failed(error);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << USAGE;
    return EXIT_USAGE;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << USAGE;
    return EXIT_DONE;
  }
  if (args[0] == "setup") return RunSetup(args);
  if (args[0] == "fixture") return RunFixture(args);
  if (args[0] == "status") return RunStatus(args);
  return BadUsage("unknown command " + args[0]);
}
