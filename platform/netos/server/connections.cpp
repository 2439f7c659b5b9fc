// The server's connection table: one row per attached workstation connection, numbered 1-250,
// with the object logged in on it (0 while none) and the time of that login.
//
// A number is free again once its connection is detached; the lowest free one is given out.
#include "platform/dos/clock.h"
#include "platform/netos/server/server.h"

namespace netos {

namespace {

// Reads columns by position, so both SELECTs that feed it must keep the order number, workstation,
// user_id, login_time.
void ReadConnectionRow(const TStatement& st, ConnectionEntry& connection) {
  connection.number = static_cast<std::uint16_t>(st.Int(0));
  connection.workstation = st.Text(1);
  connection.userId = static_cast<ObjectId>(st.Int(2));
  connection.loginTime = st.Int(3);
}

}  // namespace

// The search for a free number and the insert that takes it share one transaction. `number` stays
// 0 on every refusal and is set only after the commit.
KrResult TServer::AttachConnection(std::string_view workstation, std::uint16_t& number) {
  number = 0;
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  std::uint16_t free = 1;
  {
    // Walks the sorted numbers for as long as they match the count: rows 1, 2, 4 stop it at 3, and
    // an empty table leaves 1. With 1-250 all in use it ends at 251, which the limit check below
    // refuses.
    TStatement st(db_, "SELECT number FROM connections ORDER BY number");
    while (st.Step() && st.Int(0) == free) ++free;
    // Step also returns false on an error, which would otherwise pass for a gap in the numbers.
    if (st.Failed()) return KR_SERVER_FAILURE;
  }
  if (free > MAX_SERVER_CONNECTIONS) return KR_NO_FREE_CONNECTION;
  TStatement st(db_, "INSERT INTO connections(number, workstation) VALUES(?, ?)");
  if (!st.Bind(1, free).Bind(2, workstation).Run() || !tx.Commit()) return KR_SERVER_FAILURE;
  number = free;
  return KR_SUCCESS;
}

KrResult TServer::DetachConnection(std::uint16_t number) {
  TStatement st(db_, "DELETE FROM connections WHERE number = ?");
  if (!st.Bind(1, number).Run()) return KR_SERVER_FAILURE;
  NoteRightsChanged();
  return db_.Changes() == 0 ? KR_BAD_STATION_NUMBER : KR_SUCCESS;
}

// The connection is looked up before the password, so a bad number is reported as such whatever
// the credentials. A login on a connection that already has a user replaces that user and the
// login time.
KrResult TServer::LoginConnection(std::uint16_t number, std::string_view object, std::uint16_t type,
                                  std::string_view password) {
  ConnectionEntry connection;
  if (KrResult rc = GetConnection(number, connection); rc != KR_SUCCESS) return rc;
  ObjectId id = 0;
  if (KrResult rc = VerifyObjectPassword(object, type, password, id); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "UPDATE connections SET user_id = ?, login_time = ? WHERE number = ?");
  st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, dos::NowSeconds()).Bind(3, number);
  if (!st.Run()) return KR_SERVER_FAILURE;
  NoteRightsChanged();
  // No row changed means the connection was detached after the lookup above.
  return db_.Changes() == 0 ? KR_BAD_STATION_NUMBER : KR_SUCCESS;
}

KrResult TServer::GetConnection(std::uint16_t number, ConnectionEntry& connection) {
  connection = {};
  TStatement st(db_, "SELECT number, workstation, user_id, login_time FROM connections WHERE number = ?");
  st.Bind(1, number);
  // False from Step is either an error or no row; only the second means that the number is not in
  // use.
  if (!st.Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_BAD_STATION_NUMBER;
  ReadConnectionRow(st, connection);
  return KR_SUCCESS;
}

std::vector<ConnectionEntry> TServer::ListConnections() {
  std::vector<ConnectionEntry> out;
  TStatement st(db_, "SELECT number, workstation, user_id, login_time FROM connections ORDER BY number");
  while (st.Step()) {
    ConnectionEntry c;
    ReadConnectionRow(st, c);
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace netos
