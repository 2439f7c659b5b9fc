// kvepath run as a process: each case lays down the files, runs the program with a command line,
// and checks its exit code, everything it printed, and every file on the workstation's C: drive
// afterwards (so a twin left behind or a file emptied shows).
//
// C: is "<KV_WORKSTATION>/drives/C"; every name is a DOS path, so one without a drive is on the
// current drive, C:, in its current directory, the root. The host's working directory is another
// folder, which nothing may touch.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// "\n" spelled as DOS writes it.
std::string Dos(std::string_view text) {
  std::string result;
  for (char c : text) {
    // The carriage return goes in ahead of the line feed, so "A\nB" becomes "A\r\nB". The input
    // has to use a bare "\n": a text that already held "\r\n" would come out with two carriage
    // returns.
    if (c == '\n') result.push_back('\r');
    result.push_back(c);
  }
  return result;
}

// The program under test: in KV_BIN_DIR, or beside this test (every binary lands in one folder).
fs::path ProgramPath() {
  // The folder counts only if it really holds the program. With KV_BIN_DIR unset, or set to a
  // folder without kvepath, control falls through to the test's own folder.
  if (const char* binDir = std::getenv("KV_BIN_DIR"); binDir != nullptr && fs::exists(fs::path(binDir) / "kvepath")) {
    return fs::path(binDir) / "kvepath";
  }
  // The overload taking an error code reports a failed link read by returning an empty path
  // instead of throwing, and the result is then the bare name "kvepath".
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path() / "kvepath";
}

// One file, used in both directions: TSandbox::Write lays it down before a run, and AsMap turns
// the same kind of list into the contents expected afterwards.
struct TFileEntry {
  std::string name;  // "C:\NAME" on the workstation's C: drive, else relative to the working directory
  std::string content;
};
using TFiles = std::vector<TFileEntry>;

// What Run brings back. An exit code still at -1 means the pipe could not be made or the child did
// not exit normally, so it cannot be mistaken for a code the program chose.
struct TRunResult {
  int exitCode = -1;
  std::string printed;
};

// The name of a file as Contents lists it: a name without a drive is on C:'s root.
std::string KeyOf(const std::string& name) { return name.starts_with("C:\\") ? name : "C:\\" + name; }

// A throwaway workstation in a temporary folder of its own, holding drives/C and a separate
// working directory side by side. The object owns that folder and deletes it when it goes out of
// scope, so a test keeps one sandbox for as long as it looks at the files, and a copy would delete
// the tree under the original.
class TSandbox {
 public:
  TSandbox() {
    // mkdtemp overwrites the six X characters in place with a unique suffix, which is why the
    // pattern is a modifiable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "kvepath-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(DriveC());
    fs::create_directories(WorkingDirectory());
  }
  ~TSandbox() {
    // Cleanup takes the error-code overloads because a throw out of a destructor would end the
    // whole test program.
    std::error_code error;
    // Owner rights go back on the root folder first, since entries cannot be removed from a folder
    // its owner may not write to.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root_, error);
  }

  fs::path Workstation() const { return root_ / "workstation"; }
  fs::path DriveC() const { return Workstation() / "drives" / "C"; }
  fs::path WorkingDirectory() const { return root_ / "cwd"; }

  // KeyOf first gives the name its drive, then substr(3) drops the three characters "C:\", so
  // "x.bat" and "C:\x.bat" both lead to drives/C/x.bat. Backslashes further on are not turned into
  // folders, so names laid down here belong directly in the root.
  fs::path HostPathOf(const std::string& name) const { return DriveC() / KeyOf(name).substr(3); }

  void Write(const TFiles& files) const {
    for (const TFileEntry& file : files) {
      // Binary mode keeps the line ends exactly as the case spells them. The stream is a temporary
      // that closes at the end of the statement, so the bytes are in the file before Run starts
      // the program.
      std::ofstream(HostPathOf(file.name), std::ios::binary) << file.content;
    }
  }

  // Every file of C: and of the working directory, by the name a case gives it.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    // Lists one folder without going into subfolders. The iterator gives entries in no fixed
    // order; the map sorts them, so two listings can be compared directly.
    const auto collect = [&contents](const fs::path& folder, const std::string& prefix) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        // An empty file inserts nothing, which only sets a failure flag on the stream; str() still
        // gives the empty string, so an emptied file is listed with no content and does not vanish
        // from the map.
        bytes << in.rdbuf();
        contents[prefix + entry.path().filename().string()] = bytes.str();
      }
    };
    collect(DriveC(), "C:\\");
    // AsMap makes keys that start with "C:\", so a single "host:" entry makes the comparison fail.
    // That is how a file written to the host's working directory is caught.
    collect(WorkingDirectory(), "host:");
    return contents;
  }

  // Runs the program in a forked child whose standard output feeds a pipe, collects what comes
  // through, then waits for the exit code. The files stay in place, so a test can call this
  // repeatedly on one sandbox and see what a second run makes of the first one's result. Standard
  // error is not captured.
  TRunResult Run(const std::vector<std::string>& arguments) const {
    // Worked out before the fork, while the process is still in its original directory.
    const std::string program = ProgramPath().string();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(pipeFds[1], STDOUT_FILENO);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      // The child stands in the otherwise empty host folder, so a name wrongly resolved against
      // the host's directory shows up there. Codes 126 and 127 mark a failed chdir or exec and
      // match none of the codes the tests expect.
      if (::chdir(WorkingDirectory().c_str()) != 0) ::_exit(126);
      ::setenv("KV_WORKSTATION", Workstation().c_str(), 1);
      ::setenv("TZ", "UTC", 1);
      std::vector<char*> argv;
      // execv takes pointers to non-const characters, hence the casts. The pointers stay good
      // because the strings belong to this function and its caller, and execv replaces the process
      // without returning when it succeeds.
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      // execv finds the end of the argument list by this null pointer.
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    TRunResult result;
    char buffer[4096];
    // The loop ends when read returns 0, which needs every write end of the pipe closed; the
    // parent has therefore closed its own copy first. Reading comes before waitpid because a child
    // that filled the pipe would block, and the parent would then wait for it forever.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.printed.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status of its own and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }

 private:
  fs::path root_;
};

std::map<std::string, std::string> AsMap(const TFiles& files) {
  std::map<std::string, std::string> map;
  // Keys are spelled as Contents spells them, so "x.bat" is looked up as "C:\x.bat". If a list
  // named one file twice, the later entry would win.
  for (const TFileEntry& file : files) map[KeyOf(file.name)] = file.content;
  return map;
}

// One run of the program as data: the files before it, the command line without the program name,
// and what must be seen afterwards. Refused runs leave `after` empty, which saves repeating the
// input and also demands that nothing changed.
struct TEditCase {
  std::string name;
  TFiles before;
  std::vector<std::string> arguments;
  int exitCode;
  std::string printed;
  TFiles after;  // every file afterwards; empty: exactly the files before, unchanged
};

// Stands ahead of the tables that use it because objects at namespace scope in one source file are
// initialized in the order they are defined; further down, DEFAULT_FILE and EDIT_CASES would copy
// an empty string.
const std::string AUTOEXEC = Dos("@ECHO OFF\nPATH=C:\\DOS;C:\\BIN\nSET TEMP=C:\\TMP\n");
const TFiles DEFAULT_FILE = {{"C:\\AUTOEXEC.BAT", AUTOEXEC}};

std::string LongPathValue() {
  std::string value;
  // Entries run from C:\TOOLS\T0; to C:\TOOLS\T199; and come to 2690 characters. The value ends in
  // a semicolon, so an added path follows it without another separator.
  for (int i = 0; i < 200; ++i) value += "C:\\TOOLS\\T" + std::to_string(i) + ";";
  return value;  // well past the 1024 bytes of a DOS line buffer
}
// 3004 characters, or 3006 bytes with CR LF. A PATH line holding LongPathValue after it starts at
// byte 3006 and runs past 4096, the block size TLineReader reads, so the line has to be joined
// from two blocks.
const std::string LONG_REMARK = "REM " + std::string(3000, 'x');

const std::vector<TEditCase> EDIT_CASES = {
    // ---- add -----------------------------------------------------------------------------------
    {"AddToTheDefaultFile", DEFAULT_FILE, {"C:\\APP"}, 0, "\n",
     {{"C:\\AUTOEXEC.BAT", Dos("@ECHO OFF\nPATH=C:\\DOS;C:\\BIN;C:\\APP\nSET TEMP=C:\\TMP\n")}}},
    {"AddWhenPresentChangesNothing",
     {{"C:\\AUTOEXEC.BAT", Dos("PATH=C:\\DOS;c:\\app\\;C:\\BIN\n")}}, {"C:\\APP"}, 113,
     "Path is already in the variable\n", {}},
    {"AddEditsEveryDefiningLineThatLacksThePath",
     {{"x.bat", Dos("PATH C:\\DOS\nSET PATH=C:\\APP;C:\\DOS\n@set Path=C:\\X;\npath\nREM PATH=C:\\DOS\n"
                    "PATHS=C:\\DOS\nTEMP=C:\\DOS\n")}},
     {"/a", "C:\\APP\\", "PATH", "x.bat"}, 0, "\n",
     {{"x.bat", Dos("PATH C:\\DOS;C:\\APP\nSET PATH=C:\\APP;C:\\DOS\n@set Path=C:\\X;C:\\APP\npath ;C:\\APP\n"
                    "REM PATH=C:\\DOS\nPATHS=C:\\DOS\nTEMP=C:\\DOS\n")}}},
    {"AddToAnotherVariableNeedsItsEquals",
     {{"x.bat", Dos("INCLUDE C:\\INC\nINCLUDE=C:\\INC\nSET INCLUDE = C:\\INC\n")}},
     {"/V=include", "D:\\H", "/I=x.bat"}, 0, "\n",
     {{"x.bat", Dos("INCLUDE C:\\INC\nINCLUDE=C:\\INC;D:\\H\nSET INCLUDE = C:\\INC\n")}}},
    {"AddWithoutAPathLineAppendsASetLine", {{"C:\\AUTOEXEC.BAT", Dos("@ECHO OFF\n")}}, {"C:\\APP;"}, 0, "\n",
     {{"C:\\AUTOEXEC.BAT", Dos("@ECHO OFF\nSET PATH=C:\\APP\n")}}},
    {"AddToAnEmptyFile", {{"C:\\AUTOEXEC.BAT", ""}}, {"C:\\APP"}, 0, "\n",
     {{"C:\\AUTOEXEC.BAT", Dos("SET PATH=C:\\APP\n")}}},
    {"AddKeepsLongLinesWhole",
     {{"x.bat", Dos(LONG_REMARK + "\nPATH=" + LongPathValue() + "\n")}}, {"C:\\APP", "PATH", "x.bat"}, 0, "\n",
     {{"x.bat", Dos(LONG_REMARK + "\nPATH=" + LongPathValue() + "C:\\APP\n")}}},
    {"AddFindsTheEntryAtTheEndOfALongLine",
     {{"x.bat", Dos("PATH=" + LongPathValue() + "C:\\APP\n")}}, {"C:\\APP", "PATH", "x.bat"}, 113,
     "Path is already in the variable\n", {}},
    // ---- line ends -----------------------------------------------------------------------------
    {"LineFeedLinesStayLineFeedLines", {{"x.bat", "ECHO\nPATH=C:\\DOS\n"}}, {"C:\\APP", "PATH", "x.bat"}, 0,
     "\n", {{"x.bat", "ECHO\nPATH=C:\\DOS;C:\\APP\n"}}},
    {"ALastLineWithoutItsEndIsEditedInPlace", {{"x.bat", Dos("ECHO\nPATH=C:\\DOS")}},
     {"C:\\APP", "PATH", "x.bat"}, 0, "\n", {{"x.bat", Dos("ECHO\nPATH=C:\\DOS;C:\\APP")}}},
    {"AnAppendedLineStartsOnALineOfItsOwn", {{"x.bat", "ECHO\nREM"}}, {"C:\\APP", "PATH", "x.bat"}, 0, "\n",
     {{"x.bat", "ECHO\nREM\nSET PATH=C:\\APP\n"}}},
    {"AnAppendedLineComesBeforeTheEndOfText", {{"x.bat", Dos("ECHO\n") + "\x1a"}},
     {"C:\\APP", "PATH", "x.bat"}, 0, "\n", {{"x.bat", Dos("ECHO\nSET PATH=C:\\APP\n") + "\x1a"}}},
    // ---- set -----------------------------------------------------------------------------------
    {"SetReplacesTheValue", {{"x.bat", Dos("SET TEMP=C:\\TMP\nset temp=C:\\A;C:\\B\n")}},
     {"/S", "D:\\X", "TEMP", "x.bat"}, 0, "\n", {{"x.bat", Dos("SET TEMP=D:\\X\nset temp=D:\\X\n")}}},
    {"SetWithoutTheVariableAppendsIt", {{"x.bat", Dos("SET TMP=C:\\TMP\n")}}, {"/S", "D:\\X", "TEMP", "x.bat"},
     0, "\n", {{"x.bat", Dos("SET TMP=C:\\TMP\nSET TEMP=D:\\X\n")}}},
    {"SetAPathCommandKeepsItsBlank", {{"C:\\AUTOEXEC.BAT", Dos("PATH C:\\DOS;C:\\BIN\nPATH\n")}},
     {"-s", "D:\\X"}, 0, "\n", {{"C:\\AUTOEXEC.BAT", Dos("PATH D:\\X\nPATH D:\\X\n")}}},
    // ---- remove --------------------------------------------------------------------------------
    {"RemoveTheLastEntry", {{"x.bat", Dos("PATH=C:\\DOS;C:\\APP\n")}}, {"/R", "C:\\APP", "PATH", "x.bat"}, 0,
     "\n", {{"x.bat", Dos("PATH=C:\\DOS;\n")}}},
    {"RemoveAMiddleEntryWithItsBackslash", {{"x.bat", Dos("PATH=C:\\DOS;C:\\APP\\;C:\\BIN\n")}},
     {"/R", "c:\\app;", "PATH", "x.bat"}, 0, "\n", {{"x.bat", Dos("PATH=C:\\DOS;;C:\\BIN\n")}}},
    {"RemoveTheOnlyEntry", {{"x.bat", Dos("PATH=C:\\APP\nSET PATH=C:\\APP\n")}},
     {"/R", "C:\\APP", "PATH", "x.bat"}, 0, "\n", {{"x.bat", Dos("PATH= ;\nSET PATH= ;\n")}}},
    {"RemoveLeavesLinesWithoutThePathAlone", {{"x.bat", Dos("PATH=C:\\DOS\nSET PATH=C:\\APP;C:\\DOS\n")}},
     {"/R", "C:\\APP", "PATH", "x.bat"}, 0, "\n", {{"x.bat", Dos("PATH=C:\\DOS\nSET PATH=;C:\\DOS\n")}}},
    // Every name is a DOS path on the workstation: a device writes no file, and nothing leaves C:.
    {"OutputToTheNulDeviceWritesNoFile", DEFAULT_FILE, {"C:\\APP", "PATH", "C:\\AUTOEXEC.BAT", "C:\\NUL"}, 110,
     "Error opening output file.\n", {}},
    {"AnOutputAboveTheRootIsRefused", DEFAULT_FILE, {"C:\\APP", "PATH", "C:\\AUTOEXEC.BAT", "..\\OUT.BAT"}, 110,
     "Error opening output file.\n", {}},
    {"AnOutputNameDosRefusedIsRefused", DEFAULT_FILE, {"C:\\APP", "PATH", "C:\\AUTOEXEC.BAT", "A+B.BAT"}, 110,
     "Error opening output file.\n", {}},
    {"ALongOutputNameIsCutAsDosCutIt", {{"x.bat", Dos("PATH=C:\\DOS\n")}}, {"C:\\APP", "PATH", "x.bat", "longoutput.bat"},
     0, "\n", {{"x.bat", Dos("PATH=C:\\DOS\n")}, {"C:\\LONGOUTP.BAT", Dos("PATH=C:\\DOS;C:\\APP\n")}}},
    {"RemoveAMissingEntry", DEFAULT_FILE, {"/R", "C:\\APP"}, 114, "Can't find path to remove\n", {}},
    {"RemoveFromAFileWithoutTheVariable", DEFAULT_FILE, {"/R", "C:\\APP", "WINDIR"}, 112,
     "Variable was not found.\n", {}},
    // ---- files ---------------------------------------------------------------------------------
    {"DosNamesResolveIgnoringCase", DEFAULT_FILE, {"/I=c:\\autoexec.bat", "/O=c:\\new.bat", "C:\\APP"}, 0, "\n",
     {{"C:\\AUTOEXEC.BAT", AUTOEXEC},
      {"C:\\NEW.BAT", Dos("@ECHO OFF\nPATH=C:\\DOS;C:\\BIN;C:\\APP\nSET TEMP=C:\\TMP\n")}}},
    {"ARootedNameIsOnTheCurrentDrive", DEFAULT_FILE, {"/I=\\autoexec.bat", "C:\\APP"}, 0, "\n",
     {{"C:\\AUTOEXEC.BAT", Dos("@ECHO OFF\nPATH=C:\\DOS;C:\\BIN;C:\\APP\nSET TEMP=C:\\TMP\n")}}},
    {"OutputReplacedInputKept", {{"in.bat", Dos("PATH=C:\\DOS\n")}, {"out.bat", "old"}},
     {"C:\\APP", "PATH", "in.bat", "out.bat"}, 0, "\n",
     {{"in.bat", Dos("PATH=C:\\DOS\n")}, {"out.bat", Dos("PATH=C:\\DOS;C:\\APP\n")}}},
    {"AnInputNamedLikeTheTwinIsEditedNotEmptied", {{"X.TMP", Dos("PATH=C:\\DOS\n")}},
     {"C:\\APP", "PATH", "X.TMP"}, 0, "\n", {{"X.TMP", Dos("PATH=C:\\DOS;C:\\APP\n")}}},
    {"AnInputNamedLikeTheOutputsTwinIsKept", {{"X.TMP", Dos("PATH=C:\\DOS\n")}},
     {"C:\\APP", "PATH", "X.TMP", "X.BAT"}, 0, "\n",
     {{"X.TMP", Dos("PATH=C:\\DOS\n")}, {"X.BAT", Dos("PATH=C:\\DOS;C:\\APP\n")}}},
    {"AnOutputNamedLikeItsTwinSurvivesAFailure",
     {{"X.BAT", Dos("PATH=C:\\APP\n")}, {"X.TMP", "previous"}}, {"C:\\APP", "PATH", "X.BAT", "X.TMP"}, 113,
     "Path is already in the variable\n", {}},
    {"AMissingInputLeavesOtherFilesAlone", {{"C:\\AUTOEXEC.TMP", "not ours"}}, {"C:\\APP"}, 111,
     "Error opening input file.\n", {}},
    {"AnOutputInAMissingFolder", DEFAULT_FILE, {"C:\\APP", "PATH", "C:\\AUTOEXEC.BAT", "C:\\NONE\\X.BAT"}, 110,
     "Error opening output file.\n", {}},
    // ---- command line --------------------------------------------------------------------------
    {"FunctionTwice", DEFAULT_FILE, {"/A", "/R", "X"}, 107, "Already specified edit function.\n", {}},
    {"SameFunctionTwice", DEFAULT_FILE, {"/s", "X", "-S"}, 107, "Already specified edit function.\n", {}},
    {"FiveParameters", DEFAULT_FILE, {"X", "PATH", "A.BAT", "B.BAT", "C.BAT"}, 101, "Too many parameters.\n", {}},
    {"InfileOptionWithNothingAfterIt", DEFAULT_FILE, {"/I", "X"}, 105, "Invalid option separator.\n", {}},
    {"InfileOptionWithoutEquals", DEFAULT_FILE, {"/Ifile", "X"}, 105, "Invalid option separator.\n", {}},
    {"VariableOptionWithAnEmptyName", DEFAULT_FILE, {"/V=", "X"}, 105, "Invalid option separator.\n", {}},
    {"UnknownOption", DEFAULT_FILE, {"X", "/Q"}, 104, "Unrecognized option.\n", {}},
    {"InfileByOptionAndPosition", DEFAULT_FILE, {"/I=A.BAT", "X", "PATH", "B.BAT"}, 106,
     "Already specified an infile.\n", {}},
    {"InfileOptionTwice", DEFAULT_FILE, {"/i=A.BAT", "/I=B.BAT", "X"}, 106, "Already specified an infile.\n", {}},
    {"OutfileByOptionAndPosition", DEFAULT_FILE, {"/O=A.BAT", "X", "PATH", "B.BAT", "C.BAT"}, 108,
     "Already specified an outfile.\n", {}},
    {"VariableByOptionAndPosition", DEFAULT_FILE, {"/V=TEMP", "X", "PATH"}, 109,
     "Already specified a var name.\n", {}},
    {"PathOfASemicolonOnly", DEFAULT_FILE, {";"}, 102, "Invalid path.\n", {}},
    {"PathOfABackslashOnly", DEFAULT_FILE, {"\\"}, 102, "Invalid path.\n", {}},
    {"NoPath", DEFAULT_FILE, {"/R", "/V=PATH"}, 103, "Missing path parameter.\n", {}},
};

// GoogleTest finds this overload through the namespace of TEditCase and shows the case's name in
// its messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const TEditCase& c, std::ostream* out) { *out << c.name; }

class TEditCaseTest : public ::testing::TestWithParam<TEditCase> {};

// Lays down the files, runs once and compares three results. These are EXPECT checks, so a wrong
// exit code does not hide what was printed or what happened to the files.
TEST_P(TEditCaseTest, ExitCodePrintedTextAndFiles) {
  const TEditCase& c = GetParam();
  TSandbox sandbox;
  sandbox.Write(c.before);
  const TRunResult result = sandbox.Run(c.arguments);
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(result.printed, c.printed);
  // Whole maps are compared, so an extra file fails the case just as a missing or altered one
  // does.
  EXPECT_EQ(sandbox.Contents(), AsMap(c.after.empty() ? c.before : c.after));
}

// The lambda puts the case's name at the end of the test name in place of a running number, so one
// case can be picked with a filter and keeps its name when others are inserted before it.
INSTANTIATE_TEST_SUITE_P(Kvepath, TEditCaseTest, ::testing::ValuesIn(EDIT_CASES),
                         [](const auto& param) { return param.param.name; });

// Runs twice on one sandbox to show that adding is repeatable. The three lines cover a PATH
// command, a SET line that refers to %PATH%, and an empty definition, which turns into
// "path=;C:\APP".
TEST(KvepathRuns, ASecondAddChangesNothingAndSaysSo) {
  TSandbox sandbox;
  sandbox.Write({{"C:\\AUTOEXEC.BAT", Dos("PATH C:\\DOS\nSET PATH=%PATH%;C:\\NET\npath=\n")}});
  const std::map<std::string, std::string> edited = {
      {"C:\\AUTOEXEC.BAT", Dos("PATH C:\\DOS;C:\\APP\nSET PATH=%PATH%;C:\\NET;C:\\APP\npath=;C:\\APP\n")}};

  const TRunResult first = sandbox.Run({"C:\\APP"});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(sandbox.Contents(), edited);

  // The same folder in lower case with a closing backslash must still be recognized as present in
  // the three lines, which gives 113 and leaves the file as the first run wrote it.
  const TRunResult second = sandbox.Run({"c:\\app\\"});
  EXPECT_EQ(second.exitCode, 113);
  EXPECT_EQ(second.printed, "Path is already in the variable\n");
  EXPECT_EQ(sandbox.Contents(), edited);
}

// Repeats the same edit with KV_CRASH_AT set to 1, 2, 3 and so on, with a new sandbox for each
// number, until a run gets through. After each stopped run the file must be entirely old or
// entirely new, and an ordinary run must then reach the finished state.
TEST(KvepathRuns, AKillAtAnyWriteOrRenameLeavesTheOldFileOrTheNewAndTheNextRunFinishes) {
  const std::string before = Dos("PATH C:\\DOS\nSET PATH=%PATH%;C:\\NET\n");
  const std::string after = Dos("PATH C:\\DOS;C:\\APP\nSET PATH=%PATH%;C:\\NET;C:\\APP\n");
  const std::map<std::string, std::string> edited = {{"C:\\AUTOEXEC.BAT", after}};
  int crashes = 0;
  bool finished = false;
  // The limit of 1000 keeps the loop from running on if no run ever exits with 0; `finished` then
  // stays false and the check after the loop fails.
  for (int point = 1; point <= 1000 && !finished; ++point) {
    SCOPED_TRACE("killed at point " + std::to_string(point));
    TSandbox sandbox;
    sandbox.Write({{"C:\\AUTOEXEC.BAT", before}});
    ::setenv("KV_CRASH_AT", std::to_string(point).c_str(), 1);
    const TRunResult killed = sandbox.Run({"C:\\APP"});
    ::unsetenv("KV_CRASH_AT");
    if (killed.exitCode == 0) {  // past its last point: the run went through
      EXPECT_EQ(sandbox.Contents(), edited);
      finished = true;
      continue;
    }
    // The stop has to arrive as a normal exit with code 137, since Run reports death by a signal
    // as -1. ASSERT leaves the test at once, because the checks below make sense only after a
    // stopped run.
    ASSERT_EQ(killed.exitCode, 137);
    ++crashes;
    // Indexing the map gives an empty string if the file is gone, and that equals neither text, so
    // a moment without the file fails the next check. The value is copied because the map is a
    // temporary.
    const std::string left = sandbox.Contents()["C:\\AUTOEXEC.BAT"];
    EXPECT_TRUE(left == before || left == after) << left;
    // KV_CRASH_AT is unset again by now, so this run goes to its end on whatever the stopped one
    // left behind.
    const TRunResult next = sandbox.Run({"C:\\APP"});
    // If the new file was already in place, the path is found and the answer is 113; if the old
    // one was still there, the edit is done now and the answer is 0.
    EXPECT_EQ(next.exitCode, left == after ? 113 : 0);
    EXPECT_EQ(sandbox.Contents(), edited) << "nothing of the killed run is left";
  }
  EXPECT_TRUE(finished) << "a run past its last write";
  // With fewer than two stops the loop would hardly have tested anything, for instance if the
  // program took no notice of KV_CRASH_AT.
  EXPECT_GE(crashes, 2) << "the rewrite writes and renames";
}

// The text is compared byte for byte, tabs and blanks before line ends included, so tidying its
// layout on one side alone breaks the test.
TEST(KvepathRuns, UsageTextNamesTheProgramAndTheDefaults) {
  const std::string usage =
      "Usage: kvepath [option] <path> [<variable> [<infile> [<outfile> ]]]\n\n"
      "  Edits environment settings in a command file.\t\n\n"
      "  Generally, this is used to add to the PATH variable in\n"
      "  the config.sys file; as to include the directory of a newly\n"
      "  distributed and installed software package.\t\t\n"
      "  It can edit any text file which has environmental settings.\n"
      "  It can edit any kind of env setting of the form SET var=, \n"
      "  or var=.  It can also edit PATH commands.\t\n"
      "  It can perform any of the following editing functions:\n"
      "      add to the variable (if not already present),\n"
      "      replace (set) the variable definition with a new setting,\n"
      "      remove a setting from the variable definition.\t\n"
      "  All instances of the environment definition will be edited.\n"
      "  Some of the arguments can be given with options or parameters\n\n"
      "  Options:\t\t\t\t\t\t\n"
      "  /A            Adds <path> to the variable.  (default).\n"
      "  /S            Sets the variable to <path>.\t\t\n"
      "  /R            Removes <path> from the variable.\t\n"
      "  /V=variable\tVariable to be edited.\t\t\t\n"
      "  /I=infile\tInput file (to be edited).\t\t\n"
      "  /O=outfile\tOutput file.\t\t\t\t\n"
      "  /H\t\tHelp.  Prints out usage.\t\t\n\n"
      "  Parameters:\t\t\t\t\t\t\n"
      "  <path>        [drive:]dir string to be edited in the env var.\n"
      "  <variable>    Variable to be edited.  (default is PATH).\n"
      "  <infile>      File to be edited.  (default is C:\\AUTOEXEC.BAT).\t\n"
      "  <outfile>     Output file. (default is <infile>).\t\n"
      "  \n";
  TSandbox sandbox;
  // No arguments, both option signs and a help option after a valid path must give the same text
  // and code 100; in the last case help wins over the edit.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"/?"}, {"-h"}, {"C:\\APP", "/H"}}) {
    const TRunResult result = sandbox.Run(arguments);
    EXPECT_EQ(result.exitCode, 100);
    EXPECT_EQ(result.printed, usage);
  }
}

// Goes through refusal and success on the same file, once with a bare lower-case name and once
// with a full DOS name, so both spellings are shown to reach the file's permission bits.
TEST(KvepathRuns, ReadOnlyOutputIsRefusedAndPermissionsAreKept) {
  const std::string before = Dos("PATH=C:\\DOS\n");
  const std::string edited = Dos("PATH=C:\\DOS;C:\\APP\n");
  const fs::perms readOnly = fs::perms::owner_read;
  const fs::perms readWrite = fs::perms::owner_read | fs::perms::owner_write;
  for (const std::string& name : std::vector<std::string>{"ro.bat", "C:\\RO.BAT"}) {
    TSandbox sandbox;
    sandbox.Write({{name, before}});
    fs::permissions(sandbox.HostPathOf(name), readOnly);
    const TRunResult refused = sandbox.Run({"C:\\APP", "PATH", name});
    EXPECT_EQ(refused.exitCode, 110) << name;
    EXPECT_EQ(refused.printed, "Error opening output file.\n") << name;
    // The refusal must come before anything is written: the content is intact and no second file
    // is left beside it.
    EXPECT_EQ(sandbox.Contents(), AsMap({{name, before}})) << name;

    fs::permissions(sandbox.HostPathOf(name), readWrite);
    EXPECT_EQ(sandbox.Run({"C:\\APP", "PATH", name}).exitCode, 0) << name;
    // A file put in place by a rename brings its own permissions, so the mode the old file had
    // must be carried over to survive the edit.
    EXPECT_EQ(fs::status(sandbox.HostPathOf(name)).permissions(), readWrite) << name;
    EXPECT_EQ(sandbox.Contents(), AsMap({{name, edited}})) << name;
  }
}

}  // namespace
