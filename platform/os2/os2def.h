// The basic types of the OS/2 1.x programming interface, shared by the control program, the
// keyboard and the Presentation Manager faces.
//
// Types that the Windows face also names (BYTE, SHORT, LONG, BOOL, HWND) are declared exactly as
// it declares them, so the layers' own sources may see both faces at once.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using PSZ = char*;
using PCSZ = const char*;
using PCH = char*;
using PVOID = void*;
using PBYTE = BYTE*;
using PUSHORT = USHORT*;
using PULONG = ULONG*;
using PSHORT = SHORT*;

using SEL = USHORT;
using PSEL = SEL*;
using PID = USHORT;
using TID = USHORT;
using HFILE = USHORT;
using PHFILE = HFILE*;
using HPIPE = HFILE;
using PHPIPE = HPIPE*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define APIENTRY
#define EXPENTRY

struct HWND__;
using HWND = HWND__*;
