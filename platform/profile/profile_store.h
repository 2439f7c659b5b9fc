// Profile files on the workstation's drives: what the Windows and the OS/2 profile functions
// share. Not for programs: they call the functions of win_profile.h and os2_profile.h.
//
// Invariants: a reader never sees half a file (a write puts a twin beside the file and renames it
// over, under an exclusive lock on the directory, so two writers never lose each other's keys);
// a file that cannot be read is never rewritten; a read-only file is refused; a query never stores
// past its room and always ends its answer with a NUL.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile/ini_document.h"

namespace profile {

inline constexpr const char* WINDOWS_DIRECTORY = "C:\\WINDOWS";
inline constexpr const char* OS2_PROFILE_PATH = "C:\\OS2\\OS2.INI";
inline constexpr const char* OS2_DIRECTORY = "C:\\OS2";

// Reads the profile at a DOS path; a missing file is an empty document. False when the file is
// there but cannot be read.
bool LoadProfile(std::string_view dosPath, TIniDocument& doc);

// Loads the profile, applies edit (which tells whether it changed anything) and writes the result
// back atomically, creating the file (upper-case) when needed. homeDirectory, when not empty, is
// made first if it is missing (the Windows and OS/2 directories). False when nothing was written
// though something should have been.
bool EditProfile(std::string_view dosPath, std::string_view homeDirectory,
                 const std::function<bool(TIniDocument&)>& edit);

struct TQueryAnswer {
  std::size_t length = 0;  // bytes stored before the closing NUL (of a name list: its last NUL)
  bool found = false;      // the value or list came from the file
  bool stored = false;     // anything was stored (false: not found and no default)
};

// A string query into out[0..room): the value of app/key, else the default; with key null the
// names of the section's keys, with app null the section names, each NUL-terminated and the list
// closed by one more NUL. Cut to the room; a value cut keeps room - 1 characters, a list cut
// keeps room - 2 bytes and its two NULs.
TQueryAnswer QueryProfileString(std::string_view dosPath, const char* app, const char* key, const char* def,
                                char* out, std::size_t room);

// The value of app/key, when there is one.
std::optional<std::string> QueryProfileValue(std::string_view dosPath, const char* app, const char* key);

// Writes app/key=value; value null deletes the key, key null the section. Names that the file
// could not hold (a section with ']', a key with '=', a leading '[' or ';', any line break, an
// empty key) are refused; a value is cut at its first line break, so it cannot add lines.
bool WriteProfileEntry(std::string_view dosPath, std::string_view homeDirectory, const char* app,
                       const char* key, const char* value);

}  // namespace profile
