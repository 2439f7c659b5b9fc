// The Windows profile functions, with the behaviour the programs rely on.
//
// WIN.INI is C:\WINDOWS\WIN.INI of the workstation; a private profile named without a drive or
// directory ("KVINST.INI", "win.ini") lies in C:\WINDOWS too, any other name is a DOS path
// resolved by the DOS layer (current drive and directory included). Sections and keys are found
// case-insensitively; values are trimmed of blanks. Queries store at most room - 1 characters
// and a NUL and return the characters stored. With key null a query lists the section's key
// names, with app null the section names: each NUL-terminated, the list ending in one more NUL
// and cut to the room (then the return is room - 2). Writes return nonzero on success: the file
// and C:\WINDOWS are created on the first write, a null value deletes the key, a null key the
// section, and a null app, key and value together (the flush call) just succeeds.
// An empty or malformed key name, or a section name with ']', is refused (0).
#pragma once

int GetProfileString(const char* app, const char* key, const char* def, char* out, int room);
int WriteProfileString(const char* app, const char* key, const char* value);
// The leading decimal digits of the value; 0 when it has none or is negative; def when absent.
unsigned GetProfileInt(const char* app, const char* key, int def);

int GetPrivateProfileString(const char* app, const char* key, const char* def, char* out, int room,
                            const char* file);
int WritePrivateProfileString(const char* app, const char* key, const char* value, const char* file);
unsigned GetPrivateProfileInt(const char* app, const char* key, int def, const char* file);
