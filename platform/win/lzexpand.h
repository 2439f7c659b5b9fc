// The Windows expansion library (LZEXPAND) over DOS files: a file written by the compressor of
// that format ("SZDD" head) is expanded while it is copied, any other file is copied unchanged.
//
// Handles are small non-negative numbers owned by this module; every error is one of the
// negative LZERROR_ results, never an exception. The bytes are read and written through the DOS
// layer, so drive mappings and network rights apply as to any other file access.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

using HFILE = int;
inline constexpr HFILE HFILE_ERROR = -1;

inline constexpr WORD OF_READ = 0x0000;
inline constexpr WORD OF_WRITE = 0x0001;
inline constexpr WORD OF_READWRITE = 0x0002;
inline constexpr WORD OF_CREATE = 0x1000;
inline constexpr WORD OF_EXIST = 0x4000;

struct OFSTRUCT {
  BYTE cBytes = 0;
  BYTE fFixedDisk = 0;
  WORD nErrCode = 0;  // the DOS error of a failed open
  BYTE reserved[4] = {};
  char szPathName[128] = {};
};

inline constexpr int LZERROR_BADINHANDLE = -1;
inline constexpr int LZERROR_BADOUTHANDLE = -2;
inline constexpr int LZERROR_READ = -3;  // also a compressed file that cannot be expanded
inline constexpr int LZERROR_WRITE = -4;
inline constexpr int LZERROR_GLOBALLOC = -5;
inline constexpr int LZERROR_BADVALUE = -7;
inline constexpr int LZERROR_UNKNOWNALG = -8;

// OF_READ opens an existing file and notes whether it is compressed; OF_CREATE creates or
// truncates one. A handle, or LZERROR_BADINHANDLE / HFILE_ERROR with `of.nErrCode` set.
HFILE LZOpenFile(LPCSTR fileName, OFSTRUCT* of, WORD style);
// Copies `source` to `destination`, expanding a compressed source; the bytes written, or an
// LZERROR_ result (a corrupt or cut compressed file is LZERROR_READ).
LONG LZCopy(HFILE source, HFILE destination);
LONG CopyLZFile(HFILE source, HFILE destination);
void LZClose(HFILE file);
// The name a compressed file expands to: its last character, when it is "_", becomes the one the
// compressor kept in the head. Other names are copied as they are. 1 or LZERROR_BADINHANDLE.
// `buffer` holds at least 128 bytes; a longer name is cut there.
int GetExpandedName(LPCSTR source, LPSTR buffer);
