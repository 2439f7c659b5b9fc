// kvdemo: writes sample packages and lists on a server the installer kvinst installed and shows
// what the console recorded of the jobs it scheduled there.
#include <iostream>
#include <string>
#include <vector>

#include "tools/kvdemo/demo_setup.h"
#include "tools/kvdemo/server_status.h"

namespace {

// The exit codes let a calling script tell a command that failed at its work (1) from a command
// line that was wrong (2).
constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Printed to standard output when help is asked for and to standard error when no command is
// given. The item forms are repeated in RunFixture's BadUsage messages, so a change of syntax has
// to be made in both places.
constexpr const char* USAGE = R"(usage: kvdemo COMMAND ...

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
)";

// The result holds at least one part, and empty parts are kept: "A,,B" gives "A", "" and "B", and
// an empty text gives one empty part. RunFixture relies on both, for skipped fields and for
// names[0].
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    // For the last part `at` is npos, and the huge count that results is cut by substr to the end
    // of the text.
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Returns the exit code so that a caller can print the error and leave in one statement.
int Failed(const std::string& error) {
  std::cerr << "kvdemo: " << error << "\n";
  return EXIT_FAILED;
}

int BadUsage(const std::string& message) {
  std::cerr << "kvdemo: " << message << " (kvdemo --help)\n";
  return EXIT_USAGE;
}

int RunFixture(const std::vector<std::string>& args) {
  // args[0] is the command itself, so three arguments are the command, the server and at least one
  // more word.
  if (args.size() < 3) return BadUsage("fixture SERVER [--if-empty] ITEM...");
  const std::string& server = args[1];
  std::size_t first = 2;
  if (args[2] == "--if-empty") {
    bool has = false;
    std::string error;
    if (!kvdemo::HasPackageFiles(server, has, error)) return Failed(error);
    if (has) {
      // Finding packages is a success, not an error, so a setup script can run the same command
      // again without failing.
      std::cout << "The packages directory holds packages already; no samples written.\n";
      return EXIT_DONE;
    }
    first = 3;
  }
  // Items are carried out in the order given, and the first one that fails ends the command; what
  // earlier items wrote stays on the server.
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& item = args[i];
    std::string error;
    if (item.rfind("pkg:", 0) == 0) {
      const std::vector<std::string> fields = Split(item.substr(4), ',');
      // Files need a contents list to be entered in, so a fifth field with an empty fourth is
      // refused. An empty script is allowed: "pkg:Ledger,2.1,,LEDGER.LST,A.TXT+B.TXT" names no
      // script and gives two files.
      if (fields.size() < 2 || fields.size() > 5 || (fields.size() == 5 && fields[3].empty()))
        return BadUsage("pkg:NAME,VERSION[,SCRIPT[,CONTENTS[,FILE+FILE...]]]");
      // The two members not listed here keep their defaults: flags is 0 and contentsFiles is empty
      // until a fifth field fills it.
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
        // "EAST+PC1+PC2" is server EAST with clients PC1 and PC2; "EAST" alone gives an empty
        // client range, and so no client list.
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
  // The result is held back so that the lines gathered are printed before any error message.
  const bool done = kvdemo::ReportServerStatus(args[1], report, error);
  for (const std::string& line : report) std::cout << line << "\n";
  return done ? EXIT_DONE : Failed(error);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own name is left out, so args[0] is the command here and in the Run functions.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << USAGE;
    return EXIT_USAGE;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << USAGE;
    return EXIT_DONE;
  }
  if (args[0] == "fixture") return RunFixture(args);
  if (args[0] == "status") return RunStatus(args);
  return BadUsage("unknown command " + args[0]);
}
