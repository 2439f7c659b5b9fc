// Two consoles and a feedback program at once on one workstation and one server: the consoles
// each schedule a job while kvfdbk queues a script's feedback on the same server, beside the
// workstation's own F: (as a login script maps it). Every run goes through, the jobs get numbers
// of their own, and only F: is left mapped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/app/tests/console_test_support.h"
#include "console/app/tests/office_fixture.h"
#include "platform/codec/codec.h"
#include "platform/netos/server/server.h"
#include "workstation/sfl/sfl_record.h"

namespace console::testing {
namespace {

namespace fs = std::filesystem;

// A built program started with extra environment, its output thrown away.
pid_t Start(const std::string& name, const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment) {
  const std::string bin = std::getenv("KV_BIN_DIR") != nullptr ? std::getenv("KV_BIN_DIR") : ".";
  const std::string program = bin + "/" + name;
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [key, value] : environment) ::setenv(key.c_str(), value.c_str(), 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SimultaneousTest : public TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
    ASSERT_NO_FATAL_FAILURE(MakeOfficePackageAndLab({"WS1"}));
    // The feedback queue the installer makes on a staging server, here the distribution server
    // itself, named from its network number; the console user is among its users through the
    // product's group.
    std::unique_ptr<netos::TServer> server;
    ASSERT_EQ(netos::TServer::Open(DIST_SERVER, server), KR_SUCCESS);
    std::array<std::uint8_t, netos::NET_ADDRESS_SIZE> address{};
    ASSERT_EQ(server->GetAddress(address), KR_SUCCESS);
    char name[16];
    std::snprintf(name, sizeof name, "%02x%02x%02x%02x_SFQ", address[0], address[1], address[2], address[3]);
    feedbackQueue_ = name;
    netos::ObjectEntry queue;
    ASSERT_EQ(server->LookupObject(feedbackQueue_, netos::OT_JOB_QUEUE, queue), KR_SUCCESS);
    ASSERT_EQ(server->IsMemberOfSet(feedbackQueue_, netos::OT_JOB_QUEUE, "Q_USERS", "KELVAN", netos::OT_GROUP),
              KR_SUCCESS);
    server.reset();

    ASSERT_NO_FATAL_FAILURE(LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD));
    ASSERT_EQ(Run("kvnet", {"map", "F:", std::string(DIST_SERVER) + "/SYS:"}).status, 0);
    // The workstation's record of the job the script ran for, and the script's log.
    const fs::path driveC = temp_ / "workstation" / "drives" / "C";
    fs::create_directories(driveC / "KELVAN");
    sfl::SendFileListRecord record;
    record.dataLength = sfl::SFL_DATA_LENGTH;
    record.status = sfl::SFL_STATUS_RECEIVED_PROCESSED;
    codec::CopyText(record.fileName, "C:\\KELVAN\\JOBS\\OFFICE.KVA");
    record.jobNumber[0] = 1;
    record.jobNumber[1] = '1';
    codec::CopyText(record.userId, CONSOLE_USER);
    codec::CopyText(record.nodeId, "WS1");
    std::array<std::uint8_t, sfl::SFL_RECORD_LENGTH> bytes{};
    sfl::EncodeSflRecord(record, bytes);
    std::ofstream(driveC / "KELVAN" / "JOB.SFL", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(driveC / "SCRIPT.LOG", std::ios::binary) << "COPY A:\\SETUP.EXE C:\\APPS\r\nDONE\r\n";
    std::ofstream(temp_ / "workstation" / "DOSNET.INI") << "client=shell\nshell=3.26\n";
  }

  std::size_t QueueJobs(const std::string& queue) {
    std::unique_ptr<netos::TServer> server;
    EXPECT_EQ(netos::TServer::Open(DIST_SERVER, server), KR_SUCCESS);
    netos::ObjectEntry object;
    std::vector<std::uint32_t> jobs;
    EXPECT_EQ(server->LookupObject(queue, netos::OT_JOB_QUEUE, object), KR_SUCCESS) << queue;
    EXPECT_EQ(server->ListQueueJobs(object.id, jobs), KR_SUCCESS);
    return jobs.size();
  }

  // The job directories the distribution queue's jobs name.
  std::set<std::string> JobDirectories() {
    std::set<std::string> directories;
    for (const auto& entry : fs::directory_iterator(SysFile("KELVAN/JOBS")))
      if (fs::exists(entry.path() / (entry.path().filename().string() + ".JCF")))
        directories.insert(entry.path().filename().string());
    return directories;
  }

  std::string feedbackQueue_;
};

TEST_F(SimultaneousTest, TwoConsolesAndAFeedbackProgramAtOnceEachGoThrough) {
  constexpr int ROUNDS = 4;
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t consoles[2];
    for (int i = 0; i < 2; ++i) {
      const fs::path script = temp_ / ("script" + std::to_string(i) + ".txt");
      std::ofstream(script, std::ios::binary | std::ios::trunc) << SCHEDULE_SCRIPT;
      consoles[i] = Start("kvc", {}, {{"KV_UI_SCRIPT", script.string()},
                                      {"KV_UI_TRACE", (temp_ / ("trace" + std::to_string(i))).string()}});
    }
    const pid_t feedback =
        Start("kvfdbk", {"7", "1", "SCRIPT.LOG", "JOB"}, {{"KELVAN", "C:\\KELVAN"}, {"KELVANC", "F:\\KELVAN"}});
    EXPECT_EQ(Wait(feedback), 0) << "the feedback program";
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Wait(consoles[i]), 0) << "console " << i;

    EXPECT_EQ(QueueJobs("KRSD_DIST_JOB_QUEUE"), 2u * (round + 1)) << "each console submitted its job";
    EXPECT_EQ(JobDirectories().size(), 2u * (round + 1)) << "each job in a directory of its own";
    EXPECT_EQ(QueueJobs(feedbackQueue_), static_cast<std::size_t>(round + 1)) << "the feedback was queued";
    EXPECT_EQ(MappedDrives(), std::vector<std::string>{"F:"});
  }
}

}  // namespace
}  // namespace console::testing
