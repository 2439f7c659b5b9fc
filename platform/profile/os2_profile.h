// The OS/2 user profile: applications with keys and string values, for the scheduler front end.
//
// Kept plainly as the text file C:\OS2\OS2.INI of the workstation, in the profile file format
// of the Windows face (an application is a section), so it can be read and mended by hand.
// Applications and keys are found case-insensitively. A value holds no line break: it is cut at
// its first one when written.
//
// PrfQueryProfileString returns what OS/2 returned: the bytes stored including the closing NUL
// (a value cut to room - 1 characters counts room), or 0 when the key is absent and def is null.
// With key null it lists the application's keys, with app null the applications, each
// NUL-terminated and the list ending in one more NUL (whose byte the count includes).
#pragma once

#include <cstdint>

std::uint32_t PrfQueryProfileString(const char* app, const char* key, const char* def, char* out,
                                    std::uint32_t room);
// Value null deletes the key, key null the application; true on success. C:\OS2 and the file are
// made on the first write.
bool PrfWriteProfileString(const char* app, const char* key, const char* value);
// The value read as an optionally signed decimal number (its leading digits; 0 when none); def
// when the key is absent.
std::int32_t PrfQueryProfileInt(const char* app, const char* key, std::int32_t def);
