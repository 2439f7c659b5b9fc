// Server path forms of the DOS client. Every byte counts as one character: the client never
// fills a table of double-byte lead bytes.
#include "workstation/kvfdbk/server_paths.h"

#include <vector>

#include "workstation/kvfdbk/net_client.h"

namespace kvfdbk {

// Takes server paths apart and rebuilds them as plain strings, without asking DOS or a server. The
// four functions share no state and do not call one another; results leave through reference
// parameters or the return value. KrNormalisePath works on a copy and assigns it only at the end,
// so its early return leaves the caller's path untouched. JoinServerPath can put back a relative
// part such as the one SplitRelativePart cuts off.
std::uint16_t KrNormalisePath(std::string& path) {
  std::string text = path;
  for (char& c : text)
    if (c == '/') c = '\\';
  const std::size_t colon = text.find(':');
  const std::size_t start = colon == std::string::npos ? 0 : colon + 1;
  const bool rooted = start < text.size() && text[start] == '\\';

  std::vector<std::string> components;
  std::size_t pos = start;
  // The last pass may start at text.size(), where substr gives an empty component that is skipped;
  // pos then steps past the end and the loop stops.
  while (pos <= text.size()) {
    std::size_t end = text.find('\\', pos);
    if (end == std::string::npos) end = text.size();
    const std::string component = text.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;
    if (component.find_first_not_of('.') != std::string::npos) {
      components.push_back(component);
      continue;
    }
    const std::size_t remove = component.size() - 1;  // "." removes nothing before it
    // Tested before the subtraction below, which is unsigned and would wrap. With A and B
    // collected, "..." removes 2 and leaves 0.
    if (remove > components.size()) return KR_PATH_ABOVE_ROOT;
    components.resize(components.size() - remove);
  }

  std::string result = text.substr(0, start);
  // A root with nothing behind it goes as well: "SYS:\" comes out as "SYS:".
  if (rooted && !components.empty()) result.push_back('\\');
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) result.push_back('\\');
    result.append(components[i]);
  }
  path = result;
  return 0;
}

bool KrParseServerPath(std::string_view serverPath, std::string& server, std::string& volumePath) {
  server.clear();
  volumePath.clear();
  if (!serverPath.starts_with("\\\\")) return false;
  std::string_view rest = serverPath.substr(2);
  const std::size_t serverEnd = rest.find('\\');
  if (serverEnd == 0 || serverEnd == std::string_view::npos) return false;
  server.assign(rest.substr(0, serverEnd));
  rest = rest.substr(serverEnd + 1);
  const std::size_t volumeEnd = rest.find('\\');
  const std::string_view volume = rest.substr(0, volumeEnd);
  // "\\SRV\" returns false here with server already set to "SRV", so the outputs count only after
  // true.
  if (volume.empty()) return false;
  volumePath.assign(volume);
  volumePath.push_back(':');
  if (volumeEnd != std::string_view::npos) volumePath.append(rest.substr(volumeEnd + 1));
  return true;
}

void SplitRelativePart(std::string_view fullPath, int levels, std::string& serverPath, std::string& relative) {
  const std::size_t colon = fullPath.find(':');
  std::size_t split = std::string_view::npos;
  if (colon != std::string_view::npos) {
    if (levels < 0) {
      split = colon;
    } else {
      std::size_t end = fullPath.size();
      for (int level = 0; level < levels; ++level) {
        // Starting at end - 1 steps over the separator found in the round before. With 2 levels of
        // "\\SRV\SYS:PUBLIC\UTIL", the second round finds only the separator before SYS, left of
        // the ':', so the split falls on the ':'.
        const std::size_t separator = fullPath.rfind('\\', end - 1);
        if (separator == std::string_view::npos || separator < colon) {
          split = colon;
          break;
        }
        split = separator;
        end = separator;
      }
    }
  }
  if (split == std::string_view::npos) {
    serverPath.assign(fullPath);
    relative.clear();
  } else {
    serverPath.assign(fullPath.substr(0, split));
    relative.assign(fullPath.substr(split + 1));
  }
  for (char& c : serverPath)
    if (c == ':') c = '\\';
}

std::string JoinServerPath(std::string_view volumePath, std::string_view relative) {
  std::string path(volumePath);
  if (relative.empty()) return path;
  if (!path.ends_with(':')) path.push_back('\\');
  path.append(relative);
  return path;
}

}  // namespace kvfdbk
