// File lookup of the feedback programs, through the DOS layer.
#include "workstation/feedback/feedback_files.h"

#include "platform/dos/dos.h"

namespace feedback {

// Decides which path a run opens and which drive number it asks about. FileExists alone consults
// the DOS layer; LocateFeedbackFile relies on it to choose between the two places, and the other
// functions work on the text of the name.
bool FileExists(std::string_view path) {
  if (path.empty()) return false;
  dos::ResolvedPath resolved;
  return dos::ResolvePath(path, resolved) == dos::DOS_OK && resolved.exists && !resolved.isDirectory;
}

std::string LocateFeedbackFile(std::string_view name, std::string_view kelvanDirectory) {
  if (FileExists(name) || kelvanDirectory.empty()) return std::string(name);
  std::string path(kelvanDirectory);
  if (path.back() != '\\') path.push_back('\\');
  path.append(name);
  return path;
}

std::string WithDefaultExtension(std::string_view name, std::string_view extension) {
  // A dot counts only after the last separator: in C:\A.B\JOB the dot is at 4 and the separator at
  // 6, so JOB gets the extension.
  const std::size_t componentStart = name.find_last_of("\\/:");
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && (componentStart == std::string_view::npos || dot > componentStart);
  std::string result(name);
  if (!hasExtension) result.append(extension);
  return result;
}

std::uint16_t DriveNumberOfPath(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return CURRENT_DRIVE;
  const char letter = path[0] >= 'a' && path[0] <= 'z' ? static_cast<char>(path[0] - 'a' + 'A') : path[0];
  if (letter < 'A' || letter > 'Z') return NO_SUCH_DRIVE;
  return static_cast<std::uint16_t>(letter - 'A' + 1);
}

}  // namespace feedback
