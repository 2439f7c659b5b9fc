// The network layer's SQLite handle: the statements it keeps prepared between uses give the
// answers a fresh statement would, whatever another process or handle did meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/netos/database.h"
#include "platform/netos/server/server.h"
#include "platform/netos/tests/net_fixture.h"

namespace netos::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* SCHEMA = "CREATE TABLE IF NOT EXISTS t(k INTEGER PRIMARY KEY, v INTEGER);";

class TDatabaseTest : public TNetTest {
 protected:
  fs::path File(const char* name) const { return temp_ / name; }

  static std::int64_t ValueOf(TDatabase& db, std::int64_t key) {
    TStatement st(db, "SELECT v FROM t WHERE k = ?");
    return st.Bind(1, key).Step() ? st.Int(0) : -1;
  }

  // Runs `sql` on the file in a child process, as another program of the workstation would.
  static void InAnotherProcess(const fs::path& file, const char* sql) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TDatabase other;
      const bool ok = other.Open(file, false, SCHEMA) && other.Exec(sql);
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sql;
  }
};

TEST_F(TDatabaseTest, AKeptStatementReadsWhatAnotherProcessCommitted) {
  TDatabase db;
  ASSERT_TRUE(db.Open(File("kept.db"), true, SCHEMA));
  ASSERT_TRUE(db.Exec("INSERT INTO t(k, v) VALUES(1, 10)"));
  ASSERT_EQ(ValueOf(db, 1), 10);
  ASSERT_EQ(db.KeptStatements(), 1u);

  InAnotherProcess(File("kept.db"), "UPDATE t SET v = 20 WHERE k = 1; INSERT INTO t(k, v) VALUES(2, 30)");
  EXPECT_EQ(ValueOf(db, 1), 20);
  EXPECT_EQ(ValueOf(db, 2), 30);

  // A schema changed elsewhere: the kept statement is prepared again, not run on the old one.
  {
    TStatement all(db, "SELECT * FROM t WHERE k = 1");
    ASSERT_TRUE(all.Step());
    EXPECT_EQ(all.Int(1), 20);
  }
  InAnotherProcess(File("kept.db"), "ALTER TABLE t ADD COLUMN w INTEGER NOT NULL DEFAULT 7");
  TStatement all(db, "SELECT * FROM t WHERE k = 1");
  ASSERT_TRUE(all.Step());
  EXPECT_EQ(all.Int(2), 7);
  EXPECT_EQ(ValueOf(db, 1), 20);
}

TEST_F(TDatabaseTest, KeptStatementsAreReusedWithoutTheirOldBindingsOrRows) {
  TDatabase db;
  ASSERT_TRUE(db.Open(File("reuse.db"), true, SCHEMA));
  ASSERT_TRUE(db.Exec("INSERT INTO t(k, v) VALUES(1, 10), (2, 20), (3, 30)"));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ValueOf(db, 1 + i % 3), 10 * (1 + i % 3));
  EXPECT_EQ(db.KeptStatements(), 1u);

  // Bound before, not now: NULL matches no key.
  { TStatement st(db, "SELECT v FROM t WHERE k = ?"); EXPECT_FALSE(st.Step()); EXPECT_FALSE(st.Failed()); }

  // The same text used again while it is stepping (a nested call) gets a statement of its own.
  std::vector<std::int64_t> seen;
  {
    TStatement outer(db, "SELECT k FROM t ORDER BY k");
    while (outer.Step()) {
      seen.push_back(ValueOf(db, outer.Int(0)));
      TStatement inner(db, "SELECT k FROM t ORDER BY k");
      ASSERT_TRUE(inner.Step());
      EXPECT_EQ(inner.Int(0), 1);
    }
    EXPECT_FALSE(outer.Failed());
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{10, 20, 30}));

  // A statement left on a row holds no read open once it ends: a writer elsewhere commits.
  { TStatement st(db, "SELECT k FROM t ORDER BY k"); ASSERT_TRUE(st.Step()); }
  InAnotherProcess(File("reuse.db"), "PRAGMA busy_timeout = 0; DELETE FROM t WHERE k = 3");
  EXPECT_EQ(ValueOf(db, 3), -1);

  // A failing text is no kept statement and fails again each time.
  for (int i = 0; i < 2; ++i) {
    TStatement bad(db, "SELECT nothing FROM nowhere");
    EXPECT_TRUE(bad.Failed());
    EXPECT_FALSE(bad.Step());
  }
}

TEST_F(TDatabaseTest, AStatementOfAClosedHandleIsNeverHandedOutAgain) {
  TDatabase db;
  ASSERT_TRUE(db.Open(File("first.db"), true, SCHEMA));
  ASSERT_TRUE(db.Exec("INSERT INTO t(k, v) VALUES(1, 111)"));
  {
    TStatement outlives(db, "SELECT v FROM t WHERE k = ?");
    ASSERT_TRUE(outlives.Bind(1, 1).Step());
    ASSERT_TRUE(db.Open(File("second.db"), true, SCHEMA));  // closes the first file
    ASSERT_TRUE(db.Exec("INSERT INTO t(k, v) VALUES(1, 222)"));
  }
  EXPECT_EQ(db.KeptStatements(), 0u);
  EXPECT_EQ(ValueOf(db, 1), 222);
}

TEST_F(TDatabaseTest, TransactionsRunOnKeptStatements) {
  TDatabase db;
  ASSERT_TRUE(db.Open(File("tx.db"), true, SCHEMA));
  for (int i = 0; i < 3; ++i) {
    TTransaction tx(db);
    ASSERT_TRUE(tx.Began());
    TStatement st(db, "INSERT INTO t(k, v) VALUES(?, ?)");
    ASSERT_TRUE(st.Bind(1, i).Bind(2, i).Run());
    if (i != 1) {
      ASSERT_TRUE(tx.Commit());  // the second is rolled back
    }
  }
  EXPECT_EQ(db.QueryInt("SELECT COUNT(*) FROM t"), 2);
  EXPECT_EQ(ValueOf(db, 1), -1);
  // Nothing is left open: another process writes at once.
  InAnotherProcess(File("tx.db"), "PRAGMA busy_timeout = 0; INSERT INTO t(k, v) VALUES(9, 9)");
  EXPECT_EQ(ValueOf(db, 9), 9);
}

// The volume table a server keeps between calls follows what another process adds.
TEST_F(TDatabaseTest, AServersVolumesFollowWhatAnotherProcessAdds) {
  std::unique_ptr<TServer> server;
  ASSERT_EQ(TServer::Open("DIST", server), KR_SUCCESS);
  VolumeEntry volume;
  ASSERT_EQ(server->FindVolume("VOL1", volume), KR_SUCCESS);
  ASSERT_EQ(server->FindVolume("APPS", volume), KR_NO_SUCH_VOLUME);

  const TProcessResult added = RunKvnet({"volume", "add", "DIST", "APPS"}, std::string(SUPERVISOR_PASSWORD) + "\n");
  ASSERT_EQ(added.exitCode, 0) << added.err;
  ASSERT_EQ(server->FindVolume("APPS", volume), KR_SUCCESS);
  EXPECT_EQ(volume.hostRoot, VolumeFolder("DIST", "APPS"));
  ASSERT_EQ(server->GetVolume(volume.number, volume), KR_SUCCESS);
  EXPECT_EQ(volume.name, "APPS");

  // And what this object adds itself.
  std::uint8_t number = 0;
  ASSERT_EQ(server->AddVolume("DATA", &number), KR_SUCCESS);
  ASSERT_EQ(server->GetVolume(number, volume), KR_SUCCESS);
  EXPECT_EQ(volume.name, "DATA");
  EXPECT_EQ(server->ListVolumes().size(), 4u);
}

}  // namespace
}  // namespace netos::testing
