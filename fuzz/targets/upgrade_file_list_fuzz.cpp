// The installation image's file list FILES.DAT from any bytes, row by row as the upgrade build
// splits it (fields up to their commas, double quotes dropped): a row whose name and directory
// pass the build's checks names a file that the DOS layer finds inside the image and inside the
// job's FILES tree, never beside or above them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "console/jobs/upgrade_contents.h"
#include "console/path_helpers.h"
#include "fuzz/support/fuzz_world.h"
#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FIELD_NAME = 0;
constexpr std::size_t FIELD_DIRECTORY = 3;
constexpr std::size_t FIELD_NEW_NAME = 4;

std::vector<std::string> SplitRow(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',') fields.emplace_back();
    else if (c != '"' && c != '\r') fields.back() += c;
  }
  fields.resize(std::max<std::size_t>(fields.size(), FIELD_NEW_NAME + 1));
  return fields;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

bool Below(const fs::path& path, const fs::path& folder) {
  const std::string inside = path.lexically_normal().string();
  const std::string top = folder.lexically_normal().string() + "/";
  return inside.rfind(top, 0) == 0;
}

// Where the DOS layer puts the file, its directories made first as the build makes them; false
// when it refuses the path. `tried` holds the directories this input already made or failed to
// make: the input only adds directories, so a second try would end as the first.
bool HostOf(const std::string& dosPath, fs::path& host, std::unordered_set<std::string>& tried) {
  for (std::size_t cut = dosPath.find_first_of("\\/", 3); cut != std::string::npos;
       cut = dosPath.find_first_of("\\/", cut + 1)) {
    std::string directory = dosPath.substr(0, cut);
    if (tried.insert(directory).second) dos::MakeDirectory(directory);
  }
  dos::ResolvedPath resolved;
  if (dos::ResolvePath(dosPath, resolved, dos::ResolveFor::Create) != dos::DOS_OK) return false;
  host = resolved.hostPath;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  // The image's and the job's trees stay from one input to the next; what an input added goes.
  static constexpr std::string_view IMAGE_LIST = "IMAGE\\KELVARO.40\\ENGLISH\\________\\FILES.DAT";
  static constexpr std::string_view JOB_LIST = "JOB\\FILES\\KELVARO.40\\ENGLISH\\________\\FILES.DAT";
  world.ClearDriveKeepingFiles({IMAGE_LIST, JOB_LIST});
  world.Plant(IMAGE_LIST, "");
  world.Plant(JOB_LIST, "");
  std::unordered_set<std::string> tried;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = text.find('\n');  // the header line
  while (start != std::string::npos && start < text.size()) {
    const std::size_t end = text.find('\n', start + 1);
    const std::string line = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    start = end;
    if (line.find(',') == std::string::npos) continue;
    const std::vector<std::string> fields = SplitRow(line);
    const std::string& name = fields[FIELD_NEW_NAME].empty() ? fields[FIELD_NAME] : fields[FIELD_NEW_NAME];
    const std::string& given = fields[FIELD_DIRECTORY];
    const std::string directory = given.empty() ? std::string() : console::ResolveImagePath(console::IMAGE_DIRECTORY, given);
    if (!IsPlainName(name) || !console::StaysInside(directory)) continue;
    // The build refuses a row whose paths do not fit the contents list's fields before it makes a
    // directory; such a row goes no further here either (a directory of a hundred levels would
    // only measure how slowly a path no build makes is made).
    const std::string destination = "F:\\JOB\\FILES\\" + directory;
    const std::string receivePath = std::string(console::UPGRADE_RECEIVE_PATH) + "\\FILES\\" + directory;
    if (destination.size() > console::MAX_PATH_TEXT || receivePath.size() > console::MAX_PATH_TEXT) continue;
    const std::string below = directory.empty() ? name : directory + "\\" + name;
    fs::path source, target;
    if (HostOf("F:\\IMAGE\\" + below, source, tried))
      KV_FUZZ_CHECK(Below(source, world.Host("IMAGE")), "a source outside the image: " + below);
    if (HostOf("F:\\JOB\\FILES\\" + below, target, tried))
      KV_FUZZ_CHECK(Below(target, world.Host("JOB/FILES")), "a copy outside the job's FILES tree: " + below);
  }
  KV_FUZZ_CHECK(fs::is_empty(world.Outside()), "a directory made outside the drive");
  return 0;
}
