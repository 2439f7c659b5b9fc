// The staging install's test world: see staging_world.h.
#include "installer/tests/staging_world.h"

#include <array>
#include <cstdio>

#include "common/database_files.h"
#include "common/list_records.h"
#include "installer/accounts.h"
#include "installer/client_config.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "platform/codec/codec.h"
#include "platform/netos/krnetapi.h"
#include "platform/netos/server/server.h"
#include "platform/win/win.h"

namespace installer::testing {

namespace fs = std::filesystem;
using netos::testing::SUPERVISOR_PASSWORD;

// Sets up a network with a distribution server and two staging servers, and brings this process to
// the state installer code expects: g_install filled in, the record manager running and three list
// databases created. Tests seed those databases with the Add methods, which encode a record by its
// layout, and read them back as short strings through ReadAll and the same layouts. Both ways find
// the files from g_install.dist.volumeDrive, so they work after SetUp and before TearDown. Drive
// runs installer code under scripted steps, which operator+ lets a test join from two lists.
std::vector<ui::TStep> operator+(std::vector<ui::TStep> a, const std::vector<ui::TStep>& b) {
  // `a` is a copy, so the caller's first list stays as it was.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

namespace {

template <typename R, std::size_t N>
TListRecord Bytes(const codec::Layout<R, N>& layout, const R& record) {
  // Starts as zeros, so bytes the layout does not write have a fixed value in the stored record.
  TListRecord bytes{};
  codec::Encode(layout, record, bytes);
  return bytes;
}

std::string DbPath(const char* file) { return common::DatabasePath(g_install.dist.volumeDrive, file); }

// Every record of a list file in key-0 order, each described by `describe`.
std::vector<std::string> ReadAll(const char* file, const std::function<std::string(const TListRecord&)>& describe) {
  std::vector<std::string> out;
  void* block = nullptr;
  // A file that cannot be opened gives one marker entry, so a comparison fails visibly and is not
  // taken for an empty database.
  if (OpenDbFile(DbPath(file), RCT_MODE_NORMAL, block) != RCT_STATUS_OK) return {"<not opened>"};
  TListRecord data{};
  TKeyBuffer key{};
  std::uint16_t length = 0;
  // The buffer is cleared before each further read, so nothing of the previous record can remain
  // behind a shorter one. The key buffer is handed from call to call, and the loop ends at the
  // first status other than OK, the end of the file included.
  for (RctStatus rc = GetFirstRecord(block, 0, data, length, key); rc == RCT_STATUS_OK;
       data.fill(0), rc = GetNextRecord(block, 0, data, length, key))
    out.push_back(describe(data));
  CloseDbFile(block);
  return out;
}

}  // namespace

void TStagingWorld::SetUp() {
  TNetTest::SetUp();
  MakeServer("STAGE1", "3.12", {"DATA"});
  MakeServer("STAGE2");
  RegisterInstallerResources();
  // The global may hold values from an earlier test, so it is reset before anything is stored in
  // it.
  g_install = TInstallerState{};
  TServerState& dist = g_install.dist;
  std::snprintf(dist.name, sizeof dist.name, "DIST");
  ASSERT_EQ(ConnectDistServer(nullptr, "DIST", "SUPERVISOR", SUPERVISOR_PASSWORD, dist.connection, dist.previousConnection,
                              dist.alreadyAttached),
            0);
  // Made straight in the server's host directory; the database files created below need the folder
  // to exist.
  fs::create_directories(Sys("DIST") / "KELVAN" / "KVDB");
  // The record manager has to run before the create calls, which go through it.
  ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
  ASSERT_EQ(CreateServerListDb(dist.volumeDrive), RCT_STATUS_OK);
  ASSERT_EQ(CreateClientListDb(dist.volumeDrive), RCT_STATUS_OK);
  ASSERT_EQ(CreateClientMapDb(dist.volumeDrive), RCT_STATUS_OK);
  // The message box log is shared by the whole process. Its size is taken last, so Boxes leaves
  // out whatever was shown before the test body.
  boxesBefore_ = win::MessageBoxLog().size();
}

void TStagingWorld::TearDown() {
  // A connection of 0 means that no staging server is connected, as in tests that never call
  // ConnectStaging.
  if (g_install.staging.connection != 0)
    DisconnectStagingServer(g_install.staging.connection, g_install.staging.alreadyAttached);
  if (g_install.loggedIn)
    DisconnectDistServer(g_install.dist.connection, g_install.dist.previousConnection, g_install.dist.alreadyAttached);
  // The record manager is shut down before the base class takes the network away.
  ResetRecordManager();
  RctStop();
  TNetTest::TearDown();
}

// Fills g_install.staging as the install steps expect to find it. It uses ASSERT, so a caller that
// must stop on failure has to check for one itself.
void TStagingWorld::ConnectStaging(const char* server) {
  TServerState& staging = g_install.staging;
  std::snprintf(staging.name, sizeof staging.name, "%s", server);
  ASSERT_EQ(ConnectStagingServer(nullptr, server, "SUPERVISOR", SUPERVISOR_PASSWORD, staging.connection,
                                 staging.alreadyAttached),
            0);
  std::snprintf(staging.volumeName, sizeof staging.volumeName, "SYS");
  staging.volumeDrive = staging.sysDrive;
  // Makes this the current connection, for installer calls that are not passed one.
  KrUseConnection(staging.connection);
}

std::string TStagingWorld::Drive(const std::vector<ui::TStep>& steps, const std::function<void()>& run) {
  // The transcript is what lets a test check the lists that its Show steps printed.
  return ui::DriveSteps(steps, run, &transcript_);
}

std::uint32_t TStagingWorld::MakeNetworkUser(const char* server, const char* name) {
  const netos::ObjectId id = MakeUser(server, name, "PW");
  std::unique_ptr<netos::TServer> s;
  // Opens the server's own data directly, without a login or a connection.
  EXPECT_EQ(netos::TServer::Open(server, s), KR_SUCCESS);
  // EXPECT does not stop the method, so the pointer is checked before use.
  if (s) {
    // Adds the set property to the user; no group is entered in it here.
    EXPECT_EQ(s->DefineProperty(name, netos::OT_USER, "GROUPS_I'M_IN", netos::PF_SET, 0x31), KR_SUCCESS);
  }
  return id;
}

// AddClient("C2", "OLDMRY", 1) is read back by Clients as "C2@OLDMRY/1".
void TStagingWorld::AddClient(const char* client, const char* server, std::uint16_t flags) {
  common::ClientListRecord record;
  codec::CopyText(record.clientName, client);
  codec::CopyText(record.serverName, server);
  record.flags = flags;
  ASSERT_EQ(AddRecord(DbPath(common::CLIENT_LIST_DB_FILE), Bytes(common::CLIENT_LIST_RECORD_LAYOUT, record)), RCT_STATUS_OK);
}

// AddServer("OLDMRY", "STAGE2", 1) is read back by Servers as "OLDMRY>STAGE2/1"; with no adjacent
// server and no flags the row is "STAGE2>/0".
void TStagingWorld::AddServer(const char* server, const char* adjacent, std::uint16_t flags) {
  common::ServerListRecord record;
  codec::CopyText(record.serverName, server);
  codec::CopyText(record.adjacentServer, adjacent);
  record.flags = flags;
  ASSERT_EQ(AddRecord(DbPath(common::SERVER_LIST_DB_FILE), Bytes(common::SERVER_LIST_RECORD_LAYOUT, record)), RCT_STATUS_OK);
}

// AddMap("C2", "U2") is read back by Maps as "C2=U2". The client is not looked up, so a map can be
// added before or without its client record.
void TStagingWorld::AddMap(const char* client, const char* user) {
  common::ClientMapRecord record;
  codec::CopyText(record.clientName, client);
  codec::CopyText(record.userName, user);
  ASSERT_EQ(AddRecord(DbPath(common::CLIENT_MAP_DB_FILE), Bytes(common::CLIENT_MAP_RECORD_LAYOUT, record)), RCT_STATUS_OK);
}

std::vector<std::string> TStagingWorld::Clients() {
  return ReadAll(common::CLIENT_LIST_DB_FILE, [](const TListRecord& data) {
    common::ClientListRecord r;
    codec::Decode(common::CLIENT_LIST_RECORD_LAYOUT, data, r);
    // The first field is made a std::string so that + joins text; on two character arrays it would
    // not compile.
    return std::string(r.clientName) + "@" + r.serverName + "/" + std::to_string(r.flags);
  });
}

std::vector<std::string> TStagingWorld::Servers() {
  return ReadAll(common::SERVER_LIST_DB_FILE, [](const TListRecord& data) {
    common::ServerListRecord r;
    codec::Decode(common::SERVER_LIST_RECORD_LAYOUT, data, r);
    return std::string(r.serverName) + ">" + r.adjacentServer + "/" + std::to_string(r.flags);
  });
}

std::vector<std::string> TStagingWorld::Maps() {
  return ReadAll(common::CLIENT_MAP_DB_FILE, [](const TListRecord& data) {
    common::ClientMapRecord r;
    codec::Decode(common::CLIENT_MAP_RECORD_LAYOUT, data, r);
    return std::string(r.clientName) + "=" + r.userName;
  });
}

std::vector<std::string> TStagingWorld::ConfigClients(const char* server) {
  const std::string bytes = ReadHostFile(Sys(server) / "KELVAN" / "CODE" / "KVCOMCFG.KVC");
  std::vector<std::string> names;
  // Walks records of varying length that follow a fixed header. The condition makes sure a whole
  // record header is left, so an empty or cut-off file ends the loop before anything is read past
  // its end.
  for (std::size_t at = CLIENT_CONFIG_HEADER_SIZE; at + CLIENT_CONFIG_RECORD_HEADER_SIZE <= bytes.size();) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    const std::uint16_t length = codec::GetU16(p);
    // The length counts the record from its own start, header included. A length of 0 would keep
    // `at` in place for ever, and one beyond the end would lead out of the buffer, so either ends
    // the walk with the names found so far.
    if (length < CLIENT_CONFIG_RECORD_HEADER_SIZE || at + length > bytes.size()) break;
    // Records with another value in byte 4 are skipped. The name starts at byte 5 and runs to its
    // zero byte; the string's own terminator bounds it in the last record.
    if (p[4] == 0) names.emplace_back(bytes.c_str() + at + 5);
    // A record of length 20 at offset 100 puts the next one at 120.
    at += length;
  }
  return names;
}

std::string TStagingWorld::Log() const { return ReadHostFile(temp_ / "ws" / "drives" / "C" / "KVINST.LOG"); }

std::vector<std::string> TStagingWorld::Boxes() const {
  std::vector<std::string> out;
  const auto& log = win::MessageBoxLog();
  // With 3 boxes logged before the test and 5 now, entries 3 and 4 are returned, oldest first, as
  // "caption: text".
  for (std::size_t i = boxesBefore_; i < log.size(); ++i) out.push_back(log[i].caption + ": " + log[i].text);
  return out;
}

}  // namespace installer::testing
