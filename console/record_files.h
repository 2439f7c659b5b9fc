// The console's record files: package and job control files (.JCF), distribution lists (.SDF),
// client lists (.CDF) and contents lists (.SCF).
//
// Every operation returns RC_OK or a result code of result_codes.h and shows nothing. A list is a
// headerless array of fixed records; reading record n past the end, or a short last record, gives
// RC_END_OF_FILE (the normal end of a scan), any other failed read RC_READ_FAILED. Paths go through
// the DOS layer and so resolve case-insensitively on their drive; a path without a drive is on the
// current drive. Handles are open DOS files that the caller closes with the Close... operation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/job_records.h"
#include "console/result_codes.h"
#include "platform/dos/dos.h"

namespace console {

// ---- package and job control files -----------------------------------------------------------

// Reads the 531-byte record: RC_OPEN_FAILED, RC_READ_FAILED (a short file included).
ConsoleResult ReadJobControlFile(std::string_view path, common::JobControlRecord& record);
inline ConsoleResult ReadJobControlFileCopy(std::string_view path, common::JobControlRecord& record) {
  return ReadJobControlFile(path, record);
}
// Creates or truncates the file and writes the record: RC_OPEN_FAILED, RC_WRITE_FAILED.
ConsoleResult WriteJobControlFile(std::string_view path, const common::JobControlRecord& record);
// Writes the record as the first free "KRnnnn.JCF" (KR0000 to KRFFFF, gaps reused) in packagesDir
// and gives its path: RC_FILE_EXISTS when every name is taken, RC_OPEN_FAILED, RC_WRITE_FAILED (the
// partial file is removed again). An existing file is never overwritten.
ConsoleResult CreatePackageFile(const common::JobControlRecord& record, std::string_view packagesDir,
                                std::string& path);

// ---- distribution lists: ServerEntry records ------------------------------------------------

// Create or truncate, read/write, deny-none: RC_OPEN_FAILED.
ConsoleResult CreateDistList(std::string_view path, dos::TDosFile& list);
// Read-only, deny-none: RC_OPEN_FAILED.
ConsoleResult OpenDistList(std::string_view path, dos::TDosFile& list);
// Reads the job control file (its codes) and opens its distribution list read/write.
ConsoleResult OpenJobDistList(std::string_view jobControlPath, dos::TDosFile& list);
ConsoleResult AppendServerEntry(dos::TDosFile& list, const common::ServerEntry& entry);
ConsoleResult ReadServerEntry(dos::TDosFile& list, std::int16_t index, common::ServerEntry& entry);
ConsoleResult WriteServerEntryAt(dos::TDosFile& list, std::int16_t index, const common::ServerEntry& entry);
void CloseDistList(dos::TDosFile& list);

// ---- client lists: ClientEntry records ------------------------------------------------------

// When path names an existing directory, the list is made there as the first free "CDnnnnnn.CDF"
// and path becomes the new file's path; any other path is created or truncated as it stands.
// Read/write, deny-none: RC_OPEN_FAILED (also when the new path would not fit a path field).
ConsoleResult CreateClientListFile(std::string& path, dos::TDosFile& list);
// Read/write, deny-none: RC_OPEN_FAILED.
ConsoleResult OpenClientList(std::string_view path, dos::TDosFile& list);
ConsoleResult AppendClientEntry(dos::TDosFile& list, const common::ClientEntry& entry);
ConsoleResult ReadClientEntry(dos::TDosFile& list, std::int16_t index, common::ClientEntry& entry);
ConsoleResult WriteClientEntryAt(dos::TDosFile& list, std::int16_t index, const common::ClientEntry& entry);
void CloseClientList(dos::TDosFile& list);

// ---- contents lists: ContentsEntry records --------------------------------------------------

// Create or truncate for writing: RC_OPEN_FAILED.
ConsoleResult CreateContentsList(std::string_view path, dos::TDosFile& list);
// Open for reading: RC_OPEN_FAILED.
ConsoleResult OpenContentsList(std::string_view path, dos::TDosFile& list);
// Reads the job control file (its codes) and opens its contents list for reading.
ConsoleResult OpenJobContentsList(std::string_view jobControlPath, dos::TDosFile& list);
ConsoleResult AppendContentsEntry(dos::TDosFile& list, const common::ContentsEntry& entry);
ConsoleResult ReadContentsEntry(dos::TDosFile& list, std::int16_t index, common::ContentsEntry& entry);
void CloseContentsList(dos::TDosFile& list);

}  // namespace console
