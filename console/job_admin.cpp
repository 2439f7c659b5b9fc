// The job counter: see job_admin.h.
#include "console/job_admin.h"

#include <time.h>

#include "console/job_names.h"
#include "platform/codec/record_io.h"

namespace console {

namespace {

// Another console advancing the counter holds the file for a read and a write: waited for this long.
constexpr int COUNTER_TRIES = 400;
constexpr long COUNTER_RETRY_NS = 5'000'000;

// The counter is advanced with the file held deny-all, so two consoles scheduling at once never
// read the same counter and build the same job; a reader meanwhile waits as well.
dos::DosResult OpenCounterFile(const std::string& path, std::uint16_t mode, dos::TDosFile& file) {
  dos::DosResult rc = dos::DOS_OK;
  for (int tries = 0; tries < COUNTER_TRIES; ++tries) {
    rc = dos::OpenFile(path, mode, file);
    if (rc != dos::DOSERR_SHARING_VIOLATION) return rc;
    const timespec pause{0, COUNTER_RETRY_NS};
    ::nanosleep(&pause, nullptr);
  }
  return rc;
}

}  // namespace

ConsoleResult ReadJobAdminFile(char consoleDrive, common::JobAdminRecord& record, dos::TDosFile* keepOpen) {
  dos::TDosFile file;
  const std::string path = JobAdminFilePath(consoleDrive);
  const std::uint16_t mode = keepOpen ? dos::OPEN_READ_WRITE | dos::SHARE_DENY_ALL : dos::OPEN_READ | dos::SHARE_COMPAT;
  if (OpenCounterFile(path, mode, file) != dos::DOS_OK) return RC_OPEN_FAILED;
  if (codec::ReadRecord(file, common::JOB_ADMIN_LAYOUT, record) != codec::ReadOutcome::Whole) {
    file.Close();
    return RC_READ_FAILED;
  }
  if (keepOpen) *keepOpen = std::move(file);
  else file.Close();
  return RC_OK;
}

ConsoleResult AllocateJobNumber(char consoleDrive, common::JobAdminRecord& record, std::uint16_t& jobNumber) {
  dos::TDosFile file;
  common::JobAdminRecord current;
  const ConsoleResult rc = ReadJobAdminFile(consoleDrive, current, &file);
  if (rc != RC_OK) return rc;
  // Compared before adding, so a counter of 0xFFFFFFFF cannot wrap round to job 0.
  current.jobCounter = current.jobCounter >= 0xFFFF ? 1 : current.jobCounter + 1;
  bool written = file.Seek(0, 0) == dos::DOS_OK &&
                 codec::WriteRecord(file, common::JOB_ADMIN_LAYOUT, current) == dos::DOS_OK;
  written = file.Close() == dos::DOS_OK && written;
  if (!written) return RC_WRITE_FAILED;
  record = current;
  jobNumber = static_cast<std::uint16_t>(current.jobCounter);
  return RC_OK;
}

}  // namespace console
