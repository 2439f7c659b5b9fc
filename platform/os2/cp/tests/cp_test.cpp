// The control program between two processes of one workstation, and its file and time services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/os2/cp/doscalls.h"
#include "platform/os2/cp/tests/child_process.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace {

using os2test::BinDir;
using os2test::TChildProcess;

std::string Helper() { return BinDir() + "/os2_cp_helper"; }

PID OwnPid() {
  PIDINFO info;
  DosGetPID(&info);
  return info.pid;
}

TEST(SharedSegmentTest, SemaphoreHeldByAProcessThatDiesPassesOnWithOwnerDied) {
  SEL sel = 0;
  ASSERT_EQ(DosAllocShrSeg(64, "\\SHAREMEM\\KVTEST.SEM", &sel), NO_ERROR);
  // The helper's hold mode looks for the semaphore at offset 0 too. It must be initialized before
  // the child starts, because a request refuses a structure whose cb is not its size.
  auto* sem = static_cast<PDOSFSRSEM>(MAKEP(sel, 0));
  *sem = DOSFSRSEM{};
  // Names are raised to upper case before the lookup, so this is the same segment. A failed
  // allocation leaves sel as it was, and the test goes on using it.
  EXPECT_EQ(DosAllocShrSeg(64, "\\sharemem\\kvtest.sem", &sel), ERROR_ALREADY_EXISTS);

  TChildProcess child(Helper(), {"hold", "\\SHAREMEM\\KVTEST.SEM"});
  // Blocks until the child has taken the semaphore and written its text, so the checks below do
  // not race with it.
  const std::string held = child.ReadLine();
  ASSERT_EQ(held.rfind("held ", 0), 0u) << held;
  const PID childPid = static_cast<PID>(std::stoul(held.substr(5)));
  EXPECT_NE(childPid, OwnPid());
  EXPECT_EQ(sem->pid, childPid);
  EXPECT_STREQ(static_cast<char*>(MAKEP(sel, 40)), "child");  // the same bytes in both processes
  // The owner lives, so the request looks once and gives up without sleeping.
  EXPECT_EQ(DosFSRamSemRequest(sem, SEM_IMMEDIATE_RETURN), ERROR_SEM_TIMEOUT);
  EXPECT_EQ(DosFSRamSemClear(sem), ERROR_NOT_OWNER);

  // Kill also reaps the child, so its process is gone before the next request looks the owner up.
  child.Kill();
  // Despite the error code the caller now owns the semaphore with a usage count of 1. The nested
  // request makes it 2, so two clears are needed before pid returns to 0.
  EXPECT_EQ(DosFSRamSemRequest(sem, SEM_IMMEDIATE_RETURN), ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(sem->pid, OwnPid());
  EXPECT_EQ(DosFSRamSemRequest(sem, SEM_IMMEDIATE_RETURN), NO_ERROR);  // nested
  EXPECT_EQ(sem->cUsage, 2);
  EXPECT_EQ(DosFSRamSemClear(sem), NO_ERROR);
  EXPECT_EQ(DosFSRamSemClear(sem), NO_ERROR);
  EXPECT_EQ(sem->pid, 0);

  // The child's lock on the segment file ended with it, which makes this process the last holder:
  // freeing removes both the segment file and its name.
  EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
  EXPECT_EQ(DosGetShrSeg("\\SHAREMEM\\KVTEST.SEM", &sel), ERROR_FILE_NOT_FOUND);
}

TEST(SharedSegmentTest, RamSemaphoreSetClearWaitAndRequest) {
  alignas(4) ULONG semaphore = 0;
  EXPECT_EQ(DosSemWait(&semaphore, SEM_IMMEDIATE_RETURN), NO_ERROR);  // clear: no wait
  EXPECT_EQ(DosSemSet(&semaphore), NO_ERROR);
  EXPECT_EQ(DosSemWait(&semaphore, SEM_IMMEDIATE_RETURN), ERROR_SEM_TIMEOUT);
  EXPECT_EQ(DosSemClear(&semaphore), NO_ERROR);
  // The word is tested before the deadline, so a clear semaphore returns at once and the 10 ms are
  // not spent.
  EXPECT_EQ(DosSemWait(&semaphore, 10), NO_ERROR);
  EXPECT_EQ(DosSemRequest(&semaphore, SEM_IMMEDIATE_RETURN), NO_ERROR);
  EXPECT_EQ(semaphore, OwnPid());
  semaphore = 0x7FFE;  // an owner that is no live process
  // The request swaps its own id in for the dead one, so the word is owned even though the result
  // is not NO_ERROR.
  EXPECT_EQ(DosSemRequest(&semaphore, SEM_IMMEDIATE_RETURN), ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(semaphore, OwnPid());
}

TEST(SharedSegmentTest, NameOfADeadHolderIsFreeAgain) {
  TChildProcess child(Helper(), {"alloc", "\\SHAREMEM\\ORPHAN.KVP"});
  ASSERT_EQ(child.ReadLine(), "made");
  SEL sel = 0;
  // The living child keeps a shared lock on the segment file, so the name is not stale yet.
  EXPECT_EQ(DosAllocShrSeg(64, "\\SHAREMEM\\ORPHAN.KVP", &sel), ERROR_ALREADY_EXISTS);
  child.Kill();
  // With the lock gone, the name lookup finds the segment stale and removes both files, and the
  // allocation creates a new one.
  ASSERT_EQ(DosAllocShrSeg(64, "\\SHAREMEM\\ORPHAN.KVP", &sel), NO_ERROR);
  EXPECT_EQ(static_cast<char*>(MAKEP(sel, 0))[0], 0);  // a new, zero-filled segment
  EXPECT_EQ(DosFreeSeg(sel), NO_ERROR);
  EXPECT_EQ(DosAllocShrSeg(64, "BADNAME", &sel), ERROR_INVALID_NAME);
}

TEST(SharedSegmentTest, GivenSegmentReachesTheRecipientAtItsSelector) {
  // The recipient is this process under its own id: the gift is mapped on first use.
  SEL sel = 0;
  ASSERT_EQ(DosAllocSeg(32, &sel, SEG_GIVEABLE), NO_ERROR);
  std::strcpy(static_cast<char*>(MAKEP(sel, 12)), "ALL");
  SEL given = 0;
  // The giver must have the segment mapped and the recipient must be alive. The recipient's
  // selector is the same number, as a selector names one file for every process.
  EXPECT_EQ(DosGiveSeg(sel, OwnPid(), &given), NO_ERROR);
  EXPECT_STREQ(static_cast<char*>(MAKEP(given, 12)), "ALL");
  // Both calls search the mapped ranges for the address: the first answers with the selector, the
  // second with the distance from the base.
  EXPECT_EQ(SELECTOROF(MAKEP(given, 12)), given);
  EXPECT_EQ(OFFSETOF(MAKEP(given, 12)), 12);
  EXPECT_EQ(DosGiveSeg(sel, 0, &given), ERROR_INVALID_PARAMETER);  // no such process
  // Neither mapped here nor marked as a gift to this process, so there is no address.
  EXPECT_EQ(MAKEP(0x7777, 0), nullptr);
}

TEST(NamedPipeTest, TransactionWithAServerProcessItsBusyAnswerAndItsAbsence) {
  TChildProcess server(Helper(), {"serve", "\\PIPE\\KVTEST", "2"});
  // The helper prints "ready" only after making the pipe, so the first call can't miss the name.
  ASSERT_EQ(server.ReadLine(), "ready");
  char reply[16] = {};
  USHORT got = 0;
  // The server has not taken a client yet: busy once the time-out has passed.
  EXPECT_EQ(DosCallNmPipe("\\PIPE\\KVTEST", "early", 5, reply, sizeof reply, &got, 100), ERROR_PIPE_BUSY);
  EXPECT_EQ(got, 0);

  // Each line lets the server take one client. The call may come before the server connects, and
  // its time-out of 2000 covers that gap.
  server.WriteLine();
  ASSERT_EQ(DosCallNmPipe("\\pipe\\kvtest", "hello", 5, reply, sizeof reply, &got, 2000), NO_ERROR);
  EXPECT_EQ(std::string(reply, got), "ECHO:hello");

  server.WriteLine();
  // The full answer is 5 + 16 = 21 bytes; the buffer takes the first 8 and the result tells that
  // more was there.
  EXPECT_EQ(DosCallNmPipe("\\PIPE\\KVTEST", "a longer request", 16, reply, 8, &got, 2000), ERROR_MORE_DATA);
  EXPECT_EQ(std::string(reply, got), "ECHO:a l");
  // Two clients were served, the COUNT given above, so the helper closes its pipe and returns 0 by
  // itself. Waiting for that also ensures the name is gone for the next call.
  EXPECT_EQ(server.Wait(), 0);

  EXPECT_EQ(DosCallNmPipe("\\PIPE\\KVTEST", "late", 4, reply, sizeof reply, &got, 100), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosCallNmPipe("\\PIPE\\NOBODY", "x", 1, reply, sizeof reply, &got, 100), ERROR_FILE_NOT_FOUND);
}

TEST(NamedPipeTest, InstancesOfANameAreLimited) {
  HPIPE first = 0, second = 0;
  ASSERT_EQ(DosMakeNmPipe("\\PIPE\\ONE", &first, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE | 1, 512, 512, 0), NO_ERROR);
  // The 1 in the mode allows a single instance, so the name stays busy until the first handle is
  // closed.
  EXPECT_EQ(DosMakeNmPipe("\\PIPE\\ONE", &second, NP_ACCESS_DUPLEX, NP_TYPE_MESSAGE | 1, 512, 512, 0), ERROR_PIPE_BUSY);
  EXPECT_EQ(DosClose(first), NO_ERROR);
  // NP_NOWAIT makes the connect below return at once instead of blocking for a client.
  ASSERT_EQ(DosMakeNmPipe("\\PIPE\\ONE", &second, NP_ACCESS_DUPLEX, NP_NOWAIT | NP_TYPE_MESSAGE | 1, 512, 512, 0),
            NO_ERROR);
  EXPECT_EQ(DosConnectNmPipe(second), ERROR_PIPE_NOT_CONNECTED);  // no client waiting
  EXPECT_EQ(DosClose(second), NO_ERROR);
}

dos::TDosFile CreateTestFile(const char* path) {
  dos::TDosFile file;
  EXPECT_EQ(dos::CreateFile(path, 0, dos::OPEN_READ_WRITE, false, file), dos::DOS_OK);
  return file;
}

// DOS date word: years since 1980 from bit 9, month from bit 5, day below. Date(1993, 1, 2) is 13
// * 512 + 32 + 2 = 6690.
USHORT Date(int y, int m, int d) { return static_cast<USHORT>(((y - 1980) << 9) | (m << 5) | d); }
// DOS time word: hours from bit 11, minutes from bit 5, then seconds in steps of two. Time(3, 4,
// 6) is 6144 + 128 + 3 = 6275; an odd second would be rounded down, so the stamps below use even
// ones.
USHORT Time(int h, int m, int s) { return static_cast<USHORT>((h << 11) | (m << 5) | (s / 2)); }

TEST(FileInfoTest, ThreeStampsRoundTripThroughAHandleAndAPath) {
  dos::TDosFile file = CreateTestFile("C:\\STAMPS.DAT");
  std::size_t written = 0;
  ASSERT_EQ(file.Write("12345", 5, written), dos::DOS_OK);
  FILESTATUS set{};
  // All six values differ, so a mix-up of fields or of date and time would show.
  set.fdateCreation = Date(1993, 1, 2);
  set.ftimeCreation = Time(3, 4, 6);
  set.fdateLastAccess = Date(1994, 5, 6);
  set.ftimeLastAccess = Time(7, 8, 10);
  set.fdateLastWrite = Date(1995, 9, 10);
  set.ftimeLastWrite = Time(11, 12, 14);
  ASSERT_EQ(DosSetFileInfo(file, 1, &set, sizeof set), NO_ERROR);
  ASSERT_EQ(file.Close(), dos::DOS_OK);  // the close keeps the stamp that was set

  FILESTATUS got{};
  ASSERT_EQ(DosQPathInfo("C:\\stamps.dat", 1, &got, sizeof got), NO_ERROR);
  EXPECT_EQ(got.fdateCreation, set.fdateCreation);
  EXPECT_EQ(got.ftimeCreation, set.ftimeCreation);
  EXPECT_EQ(got.fdateLastAccess, set.fdateLastAccess);
  EXPECT_EQ(got.ftimeLastAccess, set.ftimeLastAccess);
  EXPECT_EQ(got.fdateLastWrite, set.fdateLastWrite);
  EXPECT_EQ(got.ftimeLastWrite, set.ftimeLastWrite);
  EXPECT_EQ(got.cbFile, 5u);

  // Pairs of zeros leave their stamps alone.
  FILESTATUS onlyCreation{};
  // Only the date is set, but the pair is not all zeros, so it is stored whole and the creation
  // time becomes midnight.
  onlyCreation.fdateCreation = Date(2001, 2, 3);
  ASSERT_EQ(DosSetPathInfo("C:\\STAMPS.DAT", 1, &onlyCreation, sizeof onlyCreation), NO_ERROR);
  ASSERT_EQ(DosQPathInfo("C:\\STAMPS.DAT", 1, &got, sizeof got), NO_ERROR);
  EXPECT_EQ(got.fdateCreation, Date(2001, 2, 3));
  EXPECT_EQ(got.ftimeCreation, 0);
  EXPECT_EQ(got.fdateLastWrite, set.fdateLastWrite);
  EXPECT_EQ(got.fdateLastAccess, set.fdateLastAccess);

  EXPECT_EQ(DosQPathInfo("C:\\STAMPS.DAT", 2, &got, sizeof got), ERROR_INVALID_LEVEL);
  EXPECT_EQ(DosQPathInfo("C:\\STAMPS.DAT", 1, &got, 20), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosQPathInfo("C:\\NONE.DAT", 1, &got, sizeof got), ERROR_FILE_NOT_FOUND);
}

TEST(SearchPathTest, FindsTheFirstDirectoryThatHoldsTheFile) {
  ASSERT_EQ(dos::MakeDirectory("C:\\BIN"), dos::DOS_OK);
  ASSERT_EQ(dos::MakeDirectory("C:\\TOOLS"), dos::DOS_OK);
  CreateTestFile("C:\\TOOLS\\KVSERVER.EXE");
  CreateTestFile("C:\\HERE.EXE");
  // HERE.EXE lies in this directory, which the DSP_IMPLIEDCUR case depends on.
  ASSERT_EQ(dos::ChangeDirectory("C:\\"), dos::DOS_OK);
  ::setenv("KVTEST_PATH", "C:\\BIN;C:\\TOOLS\\", 1);
  struct Case {
    USHORT control;
    const char* path;
    const char* file;
    USHORT rc;
    const char* found;
  };
  // Control 0 takes the path as the list itself, DSP_PATHREF as the name of a variable holding it.
  // The rows also cover a trailing backslash, an empty entry and a lower-case file name.
  const Case cases[] = {
      {DSP_PATHREF, "KVTEST_PATH", "kvserver.exe", NO_ERROR, "C:\\TOOLS\\KVSERVER.EXE"},
      {0, "C:\\BIN;;C:\\TOOLS", "KVSERVER.EXE", NO_ERROR, "C:\\TOOLS\\KVSERVER.EXE"},
      {0, "C:\\BIN", "HERE.EXE", ERROR_FILE_NOT_FOUND, ""},
      {DSP_IMPLIEDCUR, "C:\\BIN", "HERE.EXE", NO_ERROR, "C:\\HERE.EXE"},
      {DSP_PATHREF, "KVTEST_UNSET", "HERE.EXE", ERROR_ENVVAR_NOT_FOUND, ""},
      {0, "C:\\", "TOOLS", ERROR_FILE_NOT_FOUND, ""},  // a directory is no file
  };
  for (const Case& c : cases) {
    // Zeroed for each case, so a failed search can be compared with "".
    BYTE result[64] = {};
    EXPECT_EQ(DosSearchPath(c.control, c.path, c.file, result, sizeof result), c.rc) << c.path << " " << c.file;
    EXPECT_STREQ(reinterpret_cast<char*>(result), c.found) << c.path << " " << c.file;
  }
  // The result needs 21 characters and a terminator, far more than 8 bytes.
  BYTE small[8];
  EXPECT_EQ(DosSearchPath(0, "C:\\TOOLS", "KVSERVER.EXE", small, sizeof small), ERROR_BUFFER_OVERFLOW);
}

TEST(ClockTest, SleepAdvancesAPinnedClockToTheHundredth) {
  dos::SetClock(740'000'000);  // 1993-06-13 19:33:20 UTC, a Sunday
  DATETIME before{};
  ASSERT_EQ(DosGetDateTime(&before), NO_ERROR);
  EXPECT_EQ(before.hundredths, 0);
  // 1250 ms after 19:33:20.00 is 19:33:21.25, hence second 21 and hundredth 25 below.
  EXPECT_EQ(DosSleep(1250), NO_ERROR);
  DATETIME after{};
  ASSERT_EQ(DosGetDateTime(&after), NO_ERROR);
  EXPECT_EQ(after.year, 1993);
  EXPECT_EQ(after.month, 6);
  EXPECT_EQ(after.day, 13);
  EXPECT_EQ(after.hours, 19);
  EXPECT_EQ(after.minutes, 33);
  EXPECT_EQ(after.seconds, 21);
  EXPECT_EQ(after.hundredths, 25);
  EXPECT_EQ(after.weekday, 0);
}

TEST(EnvironmentTest, SegmentEndsWithTheProgramNameAndItsArguments) {
  SEL env = 0;
  USHORT offset = 0;
  ASSERT_EQ(DosGetEnv(&env, &offset), NO_ERROR);
  const char* base = static_cast<const char*>(MAKEP(env, 0));
  ASSERT_NE(base, nullptr);
  // The two zeros before the offset are the end of the last variable and the empty string that
  // closes the list; the program name follows directly.
  EXPECT_EQ(base[offset - 1], '\0');
  EXPECT_EQ(base[offset - 2], '\0');  // the environment's own end
  const std::string program = base + offset;
  EXPECT_NE(program.find("os2_cp_tests"), std::string::npos);
  EXPECT_NE(std::string(base).find('='), std::string::npos);  // the first variable
  PCSZ value = nullptr;
  ::setenv("KVTEST_VAR", "", 1);
  // A variable set to an empty value still counts as found, unlike one that is not set.
  EXPECT_EQ(DosScanEnv("KVTEST_VAR", &value), NO_ERROR);
  EXPECT_EQ(DosScanEnv("KVTEST_NOT_SET", &value), ERROR_ENVVAR_NOT_FOUND);

  USHORT drive = 0;
  ULONG map = 0;
  ASSERT_EQ(DosQCurDisk(&drive, &map), NO_ERROR);
  // Drives count from 1 but map bits from 0, so C: is drive 3 and bit 2.
  EXPECT_EQ(drive, 3);  // C:
  EXPECT_NE(map & (1u << 2), 0u);
}

}  // namespace
