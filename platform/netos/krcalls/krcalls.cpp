// The OS/2 client library's face over the workstation client and the server core.
//
// Every call holds the workstation client's lock while it uses a server. A job whose file cannot
// be opened is removed again, so no held job is left that nobody can start.
#include "platform/netos/krcalls/krcalls.h"

#include <optional>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/dos/dos.h"
#include "platform/netos/client/face_results.h"
#include "platform/netos/client/open_job_files.h"
#include "platform/netos/client/queue_job_forms.h"
#include "platform/netos/client/workstation_client.h"

namespace krcalls {
namespace {

constexpr std::uint16_t FIRST_FILE_HANDLE = 5;  // after the standard handles

// The open job files and the mutex that guards them. The queue calls and the control program's
// writes both come here, from any thread, so the table is used only with the mutex held.
struct TFiles {
  std::mutex mutex;
  netos::TOpenJobFiles table{FIRST_FILE_HANDLE};
};

TFiles& Files();

// The control program's DosWrite reaches the job files through this.
bool WriteJobFile(HFILE fileHandle, const void* buffer, std::size_t count, std::size_t& written, USHORT& result) {
  TFiles& files = Files();
  std::lock_guard guard(files.mutex);
  // False tells the caller that the handle is not one of this library's; result and written are
  // then left as they were. Find and Write share one lock, so the file cannot be closed between
  // them.
  if (files.table.Find(fileHandle) == nullptr) return false;
  result = files.table.Write(fileHandle, std::span(static_cast<const std::uint8_t*>(buffer), count), written);
  return true;
}

// The first use registers the write hook and builds the table, once even with several threads, as
// C++ guarantees for a static local. Handles come only from this table, so the hook is in place
// before a program can hold one. The return builds TFiles in place, since its mutex can be neither
// copied nor moved.
TFiles& Files() {
  static TFiles files = [] {
    os2::RegisterHandleWriter(WriteJobFile);
    return TFiles{};
  }();
  return files;
}

// The checked session of a live connection, under the client's lock.
struct TCall {
  // Declared first, so it is taken before the session is made and released after the session is
  // destroyed.
  std::unique_lock<std::recursive_mutex> lock = netos::TWorkstationClient::Get().Lock();
  std::optional<netos::TServerSession> session;
  netos::ClientConnection connection;

  // Fills session and connection; session may be used only after a true result. ID 0 is refused
  // and does not mean the current connection, as it does in the Windows face.
  bool Reach(std::uint16_t id) {
    return id != 0 && netos::TWorkstationClient::Get().SessionOf(id, session, &connection) == KR_SUCCESS;
  }
};

// A finished job's file is closed first; its handle is gone whatever follows.
std::uint16_t CloseJobFile(std::uint16_t fileHandle, netos::OpenJobFile& file) {
  TFiles& files = Files();
  std::lock_guard guard(files.mutex);
  const netos::OpenJobFile* open = files.table.Find(fileHandle);
  if (open == nullptr) return dos::DOSERR_INVALID_HANDLE;
  // Copied before Close, because FinishQueueJob still needs the server's handle once the table
  // entry is gone.
  file = *open;
  return files.table.Close(fileHandle);
}

// Closes the job's file, then starts the job or removes it. Only the job still held with this
// very file is removed.
std::uint16_t FinishQueueJob(bool start, std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                             std::uint16_t fileHandle) {
  netos::OpenJobFile file;
  // The files mutex is released again before TCall takes the client's lock. KrConnCreateQueueJob
  // takes the client's lock first and the files mutex inside it, so nesting them the other way
  // round here could deadlock.
  if (std::uint16_t rc = CloseJobFile(fileHandle, file); rc != 0) return rc;
  TCall call;
  if (!call.Reach(connection)) return KRCALLS_CONNECTION_NOT_IN_USE;
  const std::uint32_t queue = netos::SwapLong(queueId);
  // The server knows the file by its own handle, kept in the table since the job was created, not
  // by the handle the program holds.
  if (start) return netos::FaceResult(call.session->StartQueueJob(queue, jobNumber, file.serverHandle));
  netos::QueueJobEntry job;
  if (KrResult rc = call.session->ReadQueueJob(queue, jobNumber, job); rc != KR_SUCCESS) return netos::FaceResult(rc);
  // An abort must not take away a job already released for service, or one whose number was paired
  // with another job's handle. Both are answered as an invalid file handle and the job stays in
  // the queue, though the program's own handle is closed by then.
  if (job.started || codec::GetU32(job.entry.data() + QUEUE_JOB_FILE_HANDLE_OFFSET) != file.serverHandle)
    return netos::FaceResult(KR_INVALID_FILE_HANDLE);
  return netos::FaceResult(call.session->RemoveQueueJob(queue, jobNumber));
}

}  // namespace

std::uint32_t KrSwapLong(std::uint32_t value) { return netos::SwapLong(value); }

// Builds the server path from the mapping and the drive's current directory. The outputs are
// cleared first and the connection is set only at the end, so a failure leaves connection 0 and an
// empty path.
std::uint16_t KrDriveConnection(std::uint16_t drive, std::uint16_t /*reserved*/, std::uint16_t& connection,
                                std::uint8_t* directoryHandle, std::uint16_t& secondOutput,
                                std::span<char, SERVER_PATH_SIZE> path) {
  connection = 0;
  secondOutput = 0;
  path[0] = 0;
  if (directoryHandle != nullptr) *directoryHandle = 0;
  if (drive > 26) return KRCALLS_BAD_DRIVE;
  const char letter = drive == 0 ? dos::GetCurrentDrive() : static_cast<char>('A' + drive - 1);

  TCall call;
  netos::DriveMapping mapping;
  if (KrResult rc = netos::TWorkstationClient::Get().QueryDrive(letter, mapping); rc != KR_SUCCESS)
    return rc == KR_NOT_NETWORK_DRIVE ? KRCALLS_NOT_THIS_NETWORK_DRIVE : KRCALLS_BAD_DRIVE;
  netos::VolumeEntry volume;
  if (!call.Reach(mapping.connection) || call.session->GetVolume(mapping.volume, volume) != KR_SUCCESS)
    return KRCALLS_BAD_DRIVE;

  // The drive's current directory lies below its mapping.
  std::string current;
  (void)dos::GetCurrentDirectory(letter, current);
  // With F mapped to SYS:KELVAN and \JOBS current there, this starts as SYS:KELVAN; the leading
  // backslash is stripped and one is put back between the parts, giving SYS:KELVAN\JOBS. A mapping
  // with an empty path gets no separator, so the result is SYS:JOBS.
  std::string serverPath = volume.name + ":" + mapping.path;
  while (!current.empty() && current.front() == '\\') current.erase(0, 1);
  if (!current.empty()) {
    if (!mapping.path.empty()) serverPath.push_back('\\');
    serverPath.append(current);
  }
  codec::CopyText(std::span<char>(path), serverPath);
  connection = mapping.connection;
  if (directoryHandle != nullptr) *directoryHandle = netos::DirectoryHandleOf(letter);
  return 0;
}

std::uint16_t KrConnQueryServerName(std::uint16_t connection, std::span<char, SERVER_NAME_SIZE> name) {
  std::memset(name.data(), 0, name.size());
  TCall call;
  if (!call.Reach(connection)) return KRCALLS_CONNECTION_NOT_IN_USE;
  codec::CopyText(std::span<char>(name), call.connection.server);
  return 0;
}

std::uint16_t KrGetPrimaryConnectionID(std::uint16_t& connection) {
  connection = netos::TWorkstationClient::Get().PrimaryConnection();
  return 0;
}

std::uint16_t KrGetConnectionInformation(std::uint16_t connection, std::span<char, OBJECT_NAME_SIZE> objectName,
                                         std::uint16_t& objectType, std::uint32_t& objectId) {
  std::memset(objectName.data(), 0, objectName.size());
  objectType = 0;
  objectId = 0;
  TCall call;
  if (!call.Reach(connection)) return KRCALLS_CONNECTION_NOT_IN_USE;
  if (call.connection.userId == 0) return 0;
  netos::ObjectEntry object;
  if (KrResult rc = call.session->GetObject(call.connection.userId, object); rc != KR_SUCCESS)
    return netos::FaceResult(rc);
  codec::CopyText(std::span<char>(objectName), object.name);
  objectType = netos::SwapWord(object.type);
  objectId = netos::SwapLong(object.id);
  return 0;
}

std::uint16_t KrConnReadPropertySegment(std::uint16_t connection, std::string_view objectName,
                                        std::uint16_t objectType, std::string_view propertyName,
                                        std::uint8_t segment, std::span<std::uint8_t, PROPERTY_SEGMENT_SIZE> value,
                                        std::uint8_t& moreSegments, std::uint8_t& propertyFlags) {
  moreSegments = 0;
  propertyFlags = 0;
  TCall call;
  std::uint16_t rc = KRCALLS_CONNECTION_NOT_IN_USE;
  if (call.Reach(connection)) {
    netos::SegmentValue segmentValue{};
    bool more = false;
    // The type comes in with its bytes exchanged, 0x0400 for 4, and is turned back for the
    // session.
    rc = netos::FaceResult(call.session->ReadPropertySegment(objectName, netos::SwapWord(objectType), propertyName,
                                                            segment, segmentValue, more, propertyFlags));
    if (rc == 0) {
      std::memcpy(value.data(), segmentValue.data(), value.size());
      moreSegments = more ? 0xFF : 0;
    }
  }
  // On failure only the first four bytes are cleared; the other 124 keep what the caller had
  // there.
  if (rc != 0) std::memset(value.data(), 0, 4);
  return rc;
}

std::uint16_t KrConnLookupObjectId(std::uint16_t connection, std::string_view objectName, std::uint16_t objectType,
                                   std::uint32_t& objectId) {
  objectId = 0;
  TCall call;
  if (!call.Reach(connection)) return KRCALLS_CONNECTION_NOT_IN_USE;
  netos::ObjectEntry object;
  if (KrResult rc = call.session->LookupObject(objectName, netos::SwapWord(objectType), object); rc != KR_SUCCESS)
    return netos::FaceResult(rc);
  objectId = netos::SwapLong(object.id);
  return 0;
}

std::uint16_t KrConnCreateQueueJob(std::uint16_t connection, std::uint32_t queueId,
                                   std::span<std::uint8_t, QUEUE_JOB_SIZE> record, std::uint16_t& fileHandle) {
  fileHandle = 0;
  TCall call;
  if (!call.Reach(connection)) return KRCALLS_CONNECTION_NOT_IN_USE;
  const std::uint32_t queue = netos::SwapLong(queueId);
  netos::QueueJobBytes entry{};
  // The caller's record is laid out differently from the server's, so it is converted on the way
  // in and back on the way out. entry is the working copy that the server completes.
  netos::ConvertQueueJobForm(netos::CLIENT_QUEUE_JOB_LAYOUT, record, DIST_QUEUE_JOB_LAYOUT, entry);
  std::uint32_t serverHandle = 0;
  if (KrResult rc = call.session->CreateQueueJob(queue, entry, serverHandle); rc != KR_SUCCESS)
    return netos::FaceResult(rc);
  netos::ConvertQueueJobForm(DIST_QUEUE_JOB_LAYOUT, entry, netos::CLIENT_QUEUE_JOB_LAYOUT, record);
  DistQueueJobRecord entered;
  codec::Decode(DIST_QUEUE_JOB_LAYOUT, entry, entered);

  std::filesystem::path hostPath;
  std::uint16_t rc = netos::FaceResult(call.session->GetJobFilePath(queue, entered.jobNumber, hostPath));
  if (rc == 0) {
    TFiles& files = Files();
    std::lock_guard guard(files.mutex);
    rc = files.table.Open(hostPath, false,
                          {call.connection.server, connection, queue, entered.jobNumber, serverHandle, -1},
                          fileHandle);
  }
  // Without its file the job could not be finished through this library, as start and abort both
  // need the handle. The removal's own result is dropped, so the caller sees why the path or the
  // open failed.
  if (rc != 0) (void)call.session->RemoveQueueJob(queue, entered.jobNumber);
  return rc;
}

std::uint16_t KrConnStartQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                  std::uint16_t fileHandle) {
  // The handle is closed even when the start is then refused, so a second try with it gives an
  // invalid handle.
  return FinishQueueJob(true, connection, queueId, jobNumber, fileHandle);
}

std::uint16_t KrConnAbortQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                  std::uint16_t fileHandle) {
  return FinishQueueJob(false, connection, queueId, jobNumber, fileHandle);
}

}  // namespace krcalls
