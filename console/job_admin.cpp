// The job counter: see job_admin.h.
#include "console/job_admin.h"

#include "console/job_names.h"
#include "platform/codec/record_io.h"

namespace console {

ConsoleResult ReadJobAdminFile(char consoleDrive, common::JobAdminRecord& record, dos::TDosFile* keepOpen) {
  dos::TDosFile file;
  const std::uint16_t mode = keepOpen ? dos::OPEN_READ_WRITE : dos::OPEN_READ;
  if (dos::OpenFile(JobAdminFilePath(consoleDrive), mode | dos::SHARE_COMPAT, file) != dos::DOS_OK)
    return RC_OPEN_FAILED;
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
