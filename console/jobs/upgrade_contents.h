// The contents of a network-OS upgrade job, taken from the installation image: the image's file
// list FILES.DAT (a header line, then one comma-ended row of fields per file), read in
// 16384-byte chunks that always end at a line end, and the paths of the files it selects.
//
// Invariants: no row is processed twice or in part (a chunk gives back its unfinished last line
// to the next read); every field is copied bounded by its slot; a file the list selects is copied
// only when its name and directory stay inside the image and the job's FILES tree (no absolute
// path, drive or ".." step once resolved), and only when every path it puts in the job's contents
// list fits its 129-byte field.
#pragma once

#include <string>
#include <string_view>

namespace console {

// The image directory, relative to the image's source directory.
inline constexpr const char* IMAGE_DIRECTORY = "KELVARO.40\\ENGLISH\\________";
inline constexpr const char* IMAGE_FILE_LIST = "FILES.DAT";
inline constexpr const char* UPGRADE_RECEIVE_PATH = "\\KELVAN\\CONTROL\\UPGRADE";
inline constexpr std::size_t IMAGE_CHUNK_SIZE = 16384;

// A relative path of the file list against the image directory `base`: one that begins with a
// backslash as it stands; one without "..\" as "<base>\<path>"; otherwise every "..\" takes the
// last component off the base (all of it when it has no backslash left) and what follows the last
// "..\" is joined on.
std::string ResolveImagePath(std::string_view base, std::string_view relativePath);

// Whether a resolved directory stays below the directory it is joined to: not absolute, no drive,
// no ".." component (a forward slash counts as a backslash, as the DOS layer reads it).
bool StaysInside(std::string_view relativePath);

}  // namespace console
