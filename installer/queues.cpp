// The installer's job queues and the install volume of KVSRVCFG.NET: see queues.h.
#include "installer/queues.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "installer/accounts.h"
#include "installer/install_log.h"
#include "installer/install_state.h"
#include "installer/server_connection.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"

namespace installer {
namespace {

// A queue failure: shown in an "Error" box, logged, and the run's error flag set.
__attribute__((format(printf, 2, 3))) void QueueFailure(HWND hwnd, const char* format, ...) {
  // The text goes into the run state's shared message buffer, cut to its size by vsnprintf, so
  // each new failure overwrites the one before. It is handed to the log before the box waits for
  // the user.
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(g_install.message, sizeof g_install.message, format, args);
  va_end(args);
  WriteInstallLog(g_install.message);
  MessageBox(hwnd, g_install.message, "Error", MB_OK);
  g_install.errorFlag = 1;
}

// Creates the queue with KRSDSYS as its server and operator (and user, when `withUsers`): the
// creation's failure code, else the result of the last addition.
int CreateQueueWithSets(std::string_view queueName, std::uint8_t objectSecurity, HWND hwnd, bool withUsers) {
  // The view need not end in a NUL, but the failure texts print the name with %s, so a string of
  // its own is made.
  const std::string name(queueName);
  std::uint32_t id = 0;
  KrResult rc = KrCreateJobQueue(name, OT_JOB_QUEUE, 0, QUEUE_DIRECTORY, id);
  // Only a failed creation ends the work early, since without a queue there is no set to fill.
  if (rc != KR_SUCCESS) {
    QueueFailure(hwnd, "Create Queue %s failed!", name.c_str());
    return rc;
  }
  // From here on a failure is reported but the next step still runs and overwrites rc. If the
  // Q_SERVERS addition fails and the Q_USERS addition succeeds, the caller gets KR_SUCCESS while
  // the error flag is 1.
  if ((rc = KrSetObjectSecurity(name, OT_JOB_QUEUE, objectSecurity)) != KR_SUCCESS)
    QueueFailure(hwnd, "Could not set the security of Queue %s! rc=%d", name.c_str(), rc);
  if ((rc = KrAddObjectToSet(name, OT_JOB_QUEUE, "Q_SERVERS", SYSTEM_USER, OT_USER)) != KR_SUCCESS)
    QueueFailure(hwnd, "Could not add job server to Queue %s! rc=%d", name.c_str(), rc);
  if ((rc = KrAddObjectToSet(name, OT_JOB_QUEUE, "Q_OPERATORS", SYSTEM_USER, OT_USER)) != KR_SUCCESS)
    QueueFailure(hwnd, "Could not add operator KRSDSYS to Queue! rc=%d", rc);
  // Without users, rc is still the result of the Q_OPERATORS addition.
  if (!withUsers) return rc;
  if ((rc = KrAddObjectToSet(name, OT_JOB_QUEUE, "Q_USERS", SYSTEM_USER, OT_USER)) != KR_SUCCESS)
    QueueFailure(hwnd, "Could not add user KRSDSYS to Queue! rc=%d", rc);
  return rc;
}

}  // namespace

int CreateJobQueue(std::string_view queueName, std::uint8_t objectSecurity, HWND hwnd) {
  return CreateQueueWithSets(queueName, objectSecurity, hwnd, true);
}

int CreateFeedbackQueue(std::string_view queueName, std::uint8_t objectSecurity, HWND hwnd) {
  return CreateQueueWithSets(queueName, objectSecurity, hwnd, false);
}

int DestroyJobQueue(std::string_view queueName, HWND hwnd) {
  const std::string name(queueName);
  std::uint32_t id = 0;
  // A failed lookup returns without a box or a log entry, because a queue that is not there yet is
  // normal before the first creation. The deletion below needs the id, the object's removal the
  // name.
  if (KrResult rc = KrLookupObjectId(name, OT_JOB_QUEUE, id); rc != KR_SUCCESS) return rc;
  const KrResult deleted = KrDeleteJobQueue(id);
  if (deleted != KR_SUCCESS) QueueFailure(hwnd, "Delete of Queue %s failed! rc=%d", name.c_str(), deleted);
  // The removal is tried even after a failed deletion, and its code is then the result,
  // KR_NO_SUCH_OBJECT included.
  const KrResult removed = KrRemoveObject(name, OT_JOB_QUEUE);
  // Deleting the queue takes its object along; only an object left behind is a failure.
  if (deleted == KR_SUCCESS && removed == KR_NO_SUCH_OBJECT) return 0;
  return removed;
}

void CreateDistributionQueues(std::string_view consoleUser, HWND hwnd) {
  const std::string user(consoleUser);
  // The result is ignored: when there was no old queue it is just the lookup's failure code.
  DestroyJobQueue(DIST_JOB_QUEUE, hwnd);
  // A non-zero result means that the creation failed or that KRSDSYS could not be added to
  // Q_USERS. In both cases the console user is not added, and this box follows the one
  // CreateQueueWithSets has shown.
  if (CreateJobQueue(DIST_JOB_QUEUE, 0x31, hwnd) != 0) {
    QueueFailure(hwnd, "Failed to define DS Xmit Queue");
  } else {
    if (KrAddObjectToSet(DIST_JOB_QUEUE, OT_JOB_QUEUE, "Q_OPERATORS", user, OT_USER) != KR_SUCCESS)
      QueueFailure(hwnd, "Define operator Console User for Distrib Q failed");
    if (KrAddObjectToSet(DIST_JOB_QUEUE, OT_JOB_QUEUE, "Q_USERS", user, OT_USER) != KR_SUCCESS)
      QueueFailure(hwnd, "Define User TAMBRIEL for Distrib Q failed");
  }
  // The feedback queue is re-created whatever became of the job queue, and the console user gets
  // no membership in it.
  DestroyJobQueue(DIST_FEEDBACK_QUEUE, hwnd);
  if (CreateJobQueue(DIST_FEEDBACK_QUEUE, 0x31, hwnd) != 0) QueueFailure(hwnd, "Failed to define DS Feedback Queue.");
}

void CreateStagingQueues(HWND hwnd, std::string_view serverName) {
  char name[SERVER_NAME_LIMIT + 1];
  // The one buffer serves both queue names in turn. When this name cannot be built the function
  // ends, so the feedback queue is not touched either.
  if (BuildServerQueueName(STAGING_MANAGER_QUEUE_SUFFIX, name, serverName) != 0) {
    QueueFailure(hwnd, "Failed to get Staging Mgr Queue Name");
    return;
  }
  DestroyJobQueue(name, hwnd);
  // A failure here does not stop the feedback queue below.
  if (CreateJobQueue(name, 0x31, hwnd) != 0) QueueFailure(hwnd, "Failed to define SS Xmit Queue");

  if (BuildServerQueueName(STAGING_FEEDBACK_QUEUE_SUFFIX, name, serverName) != 0) {
    QueueFailure(hwnd, "Failed to get Staging Feedback Queue Name");
    return;
  }
  DestroyJobQueue(name, hwnd);
  // KRSDSYS is left out of Q_USERS here; the product group is added to that set in the next step,
  // and only if the queue was made.
  if (CreateFeedbackQueue(name, 0x00, hwnd) != 0) {
    QueueFailure(hwnd, "Failed to define SS Feedback Queue");
  } else if (KrResult rc = KrAddObjectToSet(name, OT_JOB_QUEUE, "Q_USERS", PRODUCT_GROUP, OT_GROUP);
             rc != KR_SUCCESS) {
    LogInstallMessage("Could not add KELVAN group to Q_USERS property of feedback queue! rc=%d", rc);
    // QueueFailure is not used for this case, so the flag must be set by hand.
    g_install.errorFlag = 1;
  }
}

int LoadInstallVolume(HWND hwnd, char sysDrive, int serverFlag) {
  // The reference binds to the run state's own array, so both copies below change the chosen
  // server's volume name directly.
  char (&target)[VOLUME_NAME_LIMIT + 1] = serverFlag != 0 ? g_install.staging.volumeName : g_install.dist.volumeName;
  // Drive 'F' gives "F:\SYSTEM\"; the closing backslash lets the file name be appended as it is.
  const std::string directory = std::string(1, sysDrive) + ":\\SYSTEM\\";
  std::uint16_t attributes = 0;
  // Any failure of the attribute query counts as a missing file and yields "SYS" with result 0.
  if (dos::GetFileAttributes(directory + "KVSRVCFG.NET", attributes) != dos::DOS_OK) {
    codec::CopyText(target, "SYS");
    return 0;
  }
  common::ServerConfigHeader header;
  common::DistServerEntry entry;
  const int rc = ReadServerConfigFile(&header, &entry, directory.c_str());
  if (rc != 0) {
    MessageBox(hwnd, "Error reading server configuration file!", STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    // After a failed read the header may hold anything, so the name is emptied and the target
    // becomes an empty string, not "SYS".
    header.installVolume[0] = 0;
  }
  codec::CopyText(target, codec::TextOf(header.installVolume));
  return rc;
}

}  // namespace installer
