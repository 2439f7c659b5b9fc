// Job queues: the queue object with its sets and folder, its status, and its jobs with their
// 282-byte entries and job files.
//
// A queue's folder is "<ID>.QDR" inside the directory named at creation; each job's file is
// "<job number>.QJF" in it, made empty when the job is created and removed with the job. Job
// numbers run 1-65535 per queue, the next one after the last given out, skipping those in use. A
// job stays held (its file open for the creator) until it is started with its file handle.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "platform/dos/clock.h"
#include "platform/netos/server/internal.h"
#include "platform/netos/server/server.h"

namespace fs = std::filesystem;

namespace netos {

namespace {

// Eight hex digits, a dot and a three-letter extension make 12 characters and a terminator, within
// the 16 of the buffer. Job 26 becomes 0000001A.QJF.
std::string HexName(std::uint32_t value, const char* extension) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X.%s", static_cast<unsigned>(value), extension);
  return name;
}

// Truncates, so a file left under a reused job number does not lend its contents to the new job.
bool MakeEmptyFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

}  // namespace

// The empty path is how QueueFolder says "no folder", so it must not reach remove_all. Errors are
// dropped: callers come here once the outcome in the database is settled.
void TServer::RemoveFolder(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Returns an empty path both for an ID that is no queue and for a directory that no longer
// resolves. It reads the queue's row, so callers that delete the queue must ask for the folder
// first.
fs::path TServer::QueueFolder(ObjectId id) {
  TStatement st(db_, "SELECT volume, directory FROM queues WHERE id = ?");
  if (!st.Bind(1, static_cast<std::int64_t>(id)).Step()) return {};
  ServerPath path;
  if (ResolveOnVolume(static_cast<std::uint8_t>(st.Int(0)), st.Text(1), false, path) != KR_SUCCESS) return {};
  return path.hostPath;
}

// Object, properties and queue row are written in one outer transaction, around the ones the
// called methods open. Any return before the commit drops them all, and `id` stays 0.
KrResult TServer::CreateQueue(std::string_view name, std::uint16_t type, const ServerPath& parent, ObjectId& id) {
  id = 0;
  if (!parent.exists || !parent.isDirectory) return KR_INVALID_PATH;

  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  ObjectId newId = 0;
  if (KrResult rc = CreateObject(name, type, 0, 0x31, &newId); rc != KR_SUCCESS) return rc;
  std::string upper = UpperName(name);
  // In a volume's root the parent path is empty and no backslash may lead: ID 26 gives
  // 0000001A.QDR there, and PRINT\0000001A.QDR under PRINT.
  std::string folderPath = parent.path.empty() ? HexName(newId, "QDR") : parent.path + "\\" + HexName(newId, "QDR");
  VolumeEntry volume;
  if (GetVolume(parent.volume, volume) != KR_SUCCESS) return KR_SERVER_FAILURE;
  // The property holds the path with the volume's name in front, for clients to read. The queue
  // row below keeps the volume as a number and the path alone, which is what QueueFolder resolves.
  SegmentValue directoryValue{};
  codec::CopyText(std::span<char>(reinterpret_cast<char*>(directoryValue.data()), directoryValue.size()),
                  volume.name + ":" + folderPath);
  // A braced list is evaluated from left to right, so Q_DIRECTORY is defined before its value is
  // written. All five calls run even if an early one fails; the loop then returns the first
  // failure.
  KrResult steps[] = {
      DefineProperty(upper, type, "Q_DIRECTORY", 0, 0x33),
      WritePropertySegment(upper, type, "Q_DIRECTORY", 1, directoryValue, false),
      DefineProperty(upper, type, "Q_SERVERS", PF_SET, 0x31),
      DefineProperty(upper, type, "Q_OPERATORS", PF_SET, 0x31),
      DefineProperty(upper, type, "Q_USERS", PF_SET, 0x31),
  };
  for (KrResult rc : steps)
    if (rc != KR_SUCCESS) return rc;
  TStatement st(db_, "INSERT INTO queues(id, volume, directory) VALUES(?, ?, ?)");
  if (!st.Bind(1, static_cast<std::int64_t>(newId)).Bind(2, parent.volume).Bind(3, folderPath).Run())
    return KR_SERVER_FAILURE;
  std::error_code ec;
  fs::path folder = parent.hostPath / HexName(newId, "QDR");
  // Made after the rows, so that a refusal by the database leaves nothing on disk. If the folder
  // or the commit fails, the folder is taken away again.
  fs::create_directory(folder, ec);
  if (ec || !tx.Commit()) {
    RemoveFolder(folder);
    return KR_SERVER_FAILURE;
  }
  id = newId;
  return KR_SUCCESS;
}

// The name is kept only in the object's row, hence the join. The ID of an object that is no queue
// gives KR_NO_SUCH_QUEUE.
KrResult TServer::GetQueue(ObjectId id, QueueEntry& queue) {
  queue = {};
  TStatement st(db_,
                "SELECT q.id, o.name, q.volume, q.directory, q.status FROM queues q JOIN objects o ON o.id = q.id "
                "WHERE q.id = ?");
  if (!st.Bind(1, static_cast<std::int64_t>(id)).Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_QUEUE;
  queue.id = static_cast<ObjectId>(st.Int(0));
  queue.name = st.Text(1);
  queue.volume = static_cast<std::uint8_t>(st.Int(2));
  queue.directory = st.Text(3);
  queue.status = static_cast<std::uint32_t>(st.Int(4));
  return KR_SUCCESS;
}

std::vector<QueueEntry> TServer::ListQueues() {
  std::vector<QueueEntry> out;
  std::vector<ObjectId> ids;
  {
    TStatement st(db_, "SELECT id FROM queues ORDER BY id");
    while (st.Step()) ids.push_back(static_cast<ObjectId>(st.Int(0)));
  }
  // The IDs are gathered first, so that no scan is open while GetQueue runs its own query. A queue
  // deleted in between is left out.
  for (ObjectId id : ids) {
    QueueEntry q;
    if (GetQueue(id, q) == KR_SUCCESS) out.push_back(std::move(q));
  }
  return out;
}

// Does by ID what RemoveObject does by name. The GetQueue check matters: without it, the ID of a
// user or group would delete that object.
KrResult TServer::DeleteQueue(ObjectId id) {
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  QueueEntry queue;
  if (KrResult rc = GetQueue(id, queue); rc != KR_SUCCESS) return rc;
  // Read while the queue's row still exists; the folder itself goes only after the commit.
  fs::path folder = QueueFolder(id);
  TStatement members(db_, "DELETE FROM members WHERE member_id = ?");
  TStatement row(db_, "DELETE FROM objects WHERE id = ?");
  if (!members.Bind(1, static_cast<std::int64_t>(id)).Run() || !row.Bind(1, static_cast<std::int64_t>(id)).Run() ||
      !tx.Commit())
    return KR_SERVER_FAILURE;
  RemoveFolder(folder);
  return KR_SUCCESS;
}

KrResult TServer::SetQueueStatus(ObjectId id, std::uint32_t status) {
  TStatement st(db_, "UPDATE queues SET status = ? WHERE id = ?");
  if (!st.Bind(1, static_cast<std::int64_t>(status)).Bind(2, static_cast<std::int64_t>(id)).Run())
    return KR_SERVER_FAILURE;
  // SQLite counts a matched row as changed even if the value is the same, so zero means that the
  // queue does not exist.
  return db_.Changes() == 0 ? KR_NO_SUCH_QUEUE : KR_SUCCESS;
}

// `entry` goes both ways: the caller's fields are kept, while those the server owns (client, time,
// number, position, file name, handle) are overwritten before the entry is stored. The caller gets
// the completed entry back.
KrResult TServer::CreateQueueJob(ObjectId queue, std::uint16_t connection, QueueJobBytes& entry,
                                 std::uint32_t& fileHandle) {
  fileHandle = 0;
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  std::int64_t next = 0;
  {
    TStatement st(db_, "SELECT next_job FROM queues WHERE id = ?");
    if (!st.Bind(1, static_cast<std::int64_t>(queue)).Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_QUEUE;
    next = st.Int(0);
  }
  fs::path folder = QueueFolder(queue);
  if (folder.empty()) return KR_SERVER_FAILURE;

  std::uint32_t number = 0;
  std::int64_t held = 0;
  {
    TStatement inUse(db_, "SELECT 1 FROM jobs WHERE queue_id = ? AND number = ?");
    // A stored number outside 1-65535 starts the search again at 1.
    std::uint32_t candidate = next >= 1 && next <= MAX_JOB_NUMBER ? static_cast<std::uint32_t>(next) : 1;
    // Tries each job number at most once, so a full queue ends the loop with `number` still 0.
    for (std::uint32_t tries = 0; tries < MAX_JOB_NUMBER && number == 0; ++tries) {
      inUse.Bind(1, static_cast<std::int64_t>(queue)).Bind(2, candidate);
      bool taken = inUse.Step();
      if (inUse.Failed()) return KR_SERVER_FAILURE;
      // The statement is used again for the next candidate and has to be reset before new values
      // are bound.
      inUse.Reset();
      if (!taken) number = candidate;
      // Steps through the numbers in a ring: 7 leads to 8, and 65535 leads back to 1.
      candidate = candidate % MAX_JOB_NUMBER + 1;
    }
    if (number == 0) return KR_QUEUE_FULL;
    TStatement count(db_, "SELECT COUNT(*) FROM jobs WHERE queue_id = ?");
    if (!count.Bind(1, static_cast<std::int64_t>(queue)).Step()) return KR_SERVER_FAILURE;
    held = count.Int(0);
  }
  ObjectId clientId = 0;
  {
    // A connection that is not in the table does not fail the call; the job is then entered with
    // client ID 0.
    TStatement st(db_, "SELECT user_id FROM connections WHERE number = ?");
    if (st.Bind(1, connection).Step()) clientId = static_cast<ObjectId>(st.Int(0));
  }
  std::uint32_t handle = static_cast<std::uint32_t>(db_.QueryInt("SELECT value FROM settings WHERE key = 'next_handle'", 1));
  // Zero is what the caller sees when no file was opened, so it is never given out as a handle.
  if (handle == 0) handle = 1;
  std::string fileName = HexName(number, "QJF");

  std::uint8_t* e = entry.data();
  codec::PutU32(e + QUEUE_JOB_CLIENT_STATION_OFFSET, connection);
  codec::PutU32(e + QUEUE_JOB_CLIENT_TASK_OFFSET, 1);
  codec::PutU32(e + QUEUE_JOB_CLIENT_ID_OFFSET, clientId);
  PutNetworkTime(e + QUEUE_JOB_ENTRY_TIME_OFFSET, dos::NowSeconds());
  codec::PutU32(e + QUEUE_JOB_NUMBER_OFFSET, number);
  // The new job goes last: with 3 jobs held its position is 4. The field has 16 bits, so the value
  // is capped at 65535.
  codec::PutU16(e + QUEUE_JOB_POSITION_OFFSET, static_cast<std::uint16_t>(held + 1 > 0xFFFF ? 0xFFFF : held + 1));
  codec::CopyText(std::span<char>(reinterpret_cast<char*>(e + QUEUE_JOB_FILE_NAME_OFFSET), QUEUE_JOB_FILE_NAME_WIDTH),
                  fileName);
  codec::PutU32(e + QUEUE_JOB_FILE_HANDLE_OFFSET, handle);

  TStatement insert(db_, "INSERT INTO jobs(queue_id, number, entry, file_handle) VALUES(?, ?, ?, ?)");
  TStatement update(db_, "UPDATE queues SET next_job = ? WHERE id = ?");
  TStatement handles(db_, "UPDATE settings SET value = ? WHERE key = 'next_handle'");
  // The job, the next job number and the next handle are saved together, so a rollback also
  // returns both numbers. After handle 0xFFFFFFFF the count goes back to 1.
  if (!insert.Bind(1, static_cast<std::int64_t>(queue)).Bind(2, number).BindBlob(3, entry).Bind(4, handle).Run() ||
      !update.Bind(1, number % MAX_JOB_NUMBER + 1).Bind(2, static_cast<std::int64_t>(queue)).Run() ||
      !handles.Bind(1, std::to_string(handle == 0xFFFFFFFF ? 1 : handle + 1)).Run())
    return KR_SERVER_FAILURE;
  fs::path file = folder / fileName;
  // Made before the commit, so that other processes never see a job without its file. A failed
  // commit removes the file again.
  if (!MakeEmptyFile(file)) return KR_SERVER_FAILURE;
  if (!tx.Commit()) {
    std::error_code ec;
    fs::remove(file, ec);
    return KR_SERVER_FAILURE;
  }
  fileHandle = handle;
  return KR_SUCCESS;
}

// The conditions stand in the UPDATE itself, so of two callers starting the same job only one
// changes the row. The read that follows only finds out why nothing changed.
KrResult TServer::StartQueueJob(ObjectId queue, std::uint32_t job, std::uint32_t fileHandle) {
  QueueEntry q;
  if (KrResult rc = GetQueue(queue, q); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "UPDATE jobs SET started = 1 WHERE queue_id = ? AND number = ? AND started = 0 AND file_handle = ?");
  if (!st.Bind(1, static_cast<std::int64_t>(queue)).Bind(2, job).Bind(3, fileHandle).Run()) return KR_SERVER_FAILURE;
  if (db_.Changes() == 1) return KR_SUCCESS;
  QueueJobEntry existing;
  if (KrResult rc = ReadQueueJob(queue, job, existing); rc != KR_SUCCESS) return rc;
  return KR_INVALID_FILE_HANDLE;  // started already, or not with the handle it was given
}

// Looks the queue up first, to tell an unknown queue from an unknown job.
KrResult TServer::ReadQueueJob(ObjectId queue, std::uint32_t job, QueueJobEntry& out) {
  out = {};
  QueueEntry q;
  if (KrResult rc = GetQueue(queue, q); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "SELECT entry, started FROM jobs WHERE queue_id = ? AND number = ?");
  if (!st.Bind(1, static_cast<std::int64_t>(queue)).Bind(2, job).Step())
    return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_JOB;
  std::vector<std::uint8_t> bytes = st.Blob(0);
  // An entry of any other length was not stored by CreateQueueJob. Refusing it also keeps the copy
  // below within the fixed array.
  if (bytes.size() != out.entry.size()) return KR_SERVER_FAILURE;
  std::copy(bytes.begin(), bytes.end(), out.entry.begin());
  out.number = job;
  out.started = st.Int(1) != 0;
  return KR_SUCCESS;
}

KrResult TServer::RemoveQueueJob(ObjectId queue, std::uint32_t job) {
  fs::path file;
  // The path is worked out while the job still exists, because GetJobFilePath refuses a job that
  // is gone.
  if (KrResult rc = GetJobFilePath(queue, job, file); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "DELETE FROM jobs WHERE queue_id = ? AND number = ?");
  if (!st.Bind(1, static_cast<std::int64_t>(queue)).Bind(2, job).Run()) return KR_SERVER_FAILURE;
  // Someone else removed the job since the lookup. The file is left alone, as the number may
  // belong to a new job by now.
  if (db_.Changes() == 0) return KR_NO_SUCH_JOB;
  std::error_code ec;
  fs::remove(file, ec);
  return KR_SUCCESS;
}

KrResult TServer::ListQueueJobs(ObjectId queue, std::vector<std::uint32_t>& jobs) {
  jobs.clear();
  QueueEntry q;
  if (KrResult rc = GetQueue(queue, q); rc != KR_SUCCESS) return rc;
  // Row order follows creation, which job numbers do not once they wrap: job 65535 is listed
  // before a job 1 made after it.
  TStatement st(db_, "SELECT number FROM jobs WHERE queue_id = ? ORDER BY rowid");
  st.Bind(1, static_cast<std::int64_t>(queue));
  while (st.Step()) jobs.push_back(static_cast<std::uint32_t>(st.Int(0)));
  return st.Failed() ? KR_SERVER_FAILURE : KR_SUCCESS;
}

// Builds the name from the job number, the same way CreateQueueJob does, and not from the text in
// the entry. It confirms that the job exists but does not look for the file on disk.
KrResult TServer::GetJobFilePath(ObjectId queue, std::uint32_t job, fs::path& path) {
  path.clear();
  QueueJobEntry existing;
  if (KrResult rc = ReadQueueJob(queue, job, existing); rc != KR_SUCCESS) return rc;
  fs::path folder = QueueFolder(queue);
  if (folder.empty()) return KR_SERVER_FAILURE;
  path = folder / HexName(job, "QJF");
  return KR_SUCCESS;
}

}  // namespace netos
