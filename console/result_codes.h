// The console's result codes. Each file-helper code is also the catalogue id of the message that
// reports it, so a caller shows catalogue text <code> with the file's path as insert. The helpers
// themselves never show a message.
#pragma once

namespace console {

using ConsoleResult = int;

enum : ConsoleResult {
  RC_OK = 0,
  RC_COPY_FAILED = 2,       // a file copy of the job builder failed (its message already shown)
  RC_COPY_CANCELLED = 8,    // the administrator cancelled a copy
  RC_FILE_EXISTS = 32,      // every package file name is taken
  RC_OPEN_FAILED = 33,      // a file could not be opened or created
  RC_CREATE_FAILED = 34,    // catalogued, returned by nothing: a failed create is RC_OPEN_FAILED
  RC_READ_FAILED = 35,      // a record could not be read whole, or a server configuration file is bad
  RC_WRITE_FAILED = 36,     // a record could not be written whole
  RC_END_OF_FILE = 37,      // no whole record at that index: the normal end of a scan
  RC_NO_MEMORY = 39,        // an allocation failed
  RC_DIR_NOT_CREATED = 40,  // a job directory could not be made
  RC_BAD_IMAGE = 501,       // an installation image with a wrong header (no message)
};

}  // namespace console
