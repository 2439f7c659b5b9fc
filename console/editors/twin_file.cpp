// Writing through a twin: see twin_file.h.
#include "console/editors/twin_file.h"

#include "platform/dos/dos.h"

namespace console {

std::string TwinPath(std::string_view path) {
  std::string twin(path);
  const std::size_t slash = twin.find_last_of("\\:");
  const std::size_t dot = twin.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot == std::string::npos) return twin + ".$";
  if (dot + 1 < twin.size()) twin[dot + 1] = '$';
  else twin += '$';
  return twin;
}

ConsoleResult ReplaceWithTwin(std::string_view twin, std::string_view path) {
  const dos::DosResult gone = dos::DeleteFile(path);
  if (gone != dos::DOS_OK && gone != dos::DOSERR_FILE_NOT_FOUND) {
    dos::DeleteFile(twin);
    return RC_WRITE_FAILED;
  }
  // The old file is gone now: a twin that cannot be renamed is kept, it holds the only copy.
  return dos::RenameFile(twin, path) == dos::DOS_OK ? RC_OK : RC_WRITE_FAILED;
}

}  // namespace console
