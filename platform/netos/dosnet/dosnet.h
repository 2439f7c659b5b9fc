// The DOS shell and requester of the Kelvaro network, as a DOS program reaches them: software
// interrupts 21h and 2Fh and the requester's far entry point, each taking a register block.
//
// A segment register is a pointer to the caller's buffer and the offset register indexes it, so
// DS:SI is `ds + si`; a call reads and writes only the bytes its registers describe, and a table
// it hands back (ES:SI) stays valid until the next call. Requests to file servers arrive as the
// packets a server receives (function 23 requests with their big-endian length and sub-function,
// functions 22 and 66); this face decodes them, executes them on the server core of the
// connection they go to, and encodes the reply as the server would. Connections are the
// workstation's (what `kvnet login` left): connection n here is the workstation's connection n,
// and a drive is a network drive when `kvnet map` mapped it.
//
// Which network client is loaded is the workstation setting DOSNET.INI in the workstation root:
// a line "client=shell" (the default, also when the file or the line is missing),
// "client=requester" (the requester with its shell emulation) or "client=none". The shell knows
// connections 1-8; the requester also answers for the connections above 8 through its entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosnet {

struct TRegisters {
  std::uint16_t si = 0;
  std::uint8_t* ds = nullptr;
  std::uint16_t di = 0;
  std::uint8_t* es = nullptr;
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t bp = 0;
  std::uint16_t flags = 0;  // after the call
};

inline constexpr std::uint16_t FLAG_CARRY = 0x0001;

// One piece of a request or reply handed to the requester's send call.
struct TFragment {
  std::uint8_t* address = nullptr;
  std::uint16_t length = 0;
};

// ---- INT 21h --------------------------------------------------------------------------------
// DOS:   19h current drive (AL, 0 = A); 0Eh select drive DL, AL = number of drives (26);
//        3Eh close handle BX; 40h write CX bytes of DS:DX to handle BX, AX = bytes written;
//        4409h is drive BL (0 = current, 1 = A) redirected: DX bit 12 (carry, AX = 15: no drive).
//        Handles are those that B400h opened; a failure sets the carry with the DOS error in AX.
// Shell: DCh CX = station number (non-zero while a shell is loaded), AL = preferred connection;
//        E900h directory handle of drive DL (0 = A): AL handle, AH flags (0 none, 1 permanent);
//        E907h number of directory levels of drive BL's current directory below its mapping (AL);
//        EA01h shell version: BH major, BL minor;
//        EF01h-EF04h ES:SI = the drive flag table (32 bytes, bit 7: a local drive), the drive
//        connection table (32 bytes), the connection table (8 x 32 bytes, byte 0 non-zero: in
//        use), the server name table (8 x 48 bytes);
//        F000h preferred connection DL (0: none); F2xxh request of function xx to the preferred
//        connection: DS:SI request of CX bytes, ES:DI reply of up to DX bytes, AL completion code;
//        B400h DS:SI = connection, access mode, 6-byte server file handle, u32 size: AX = DOS handle.
void DosInt21(TRegisters& registers);

// ---- INT 2Fh --------------------------------------------------------------------------------
// 7A20h with BX 0: AX 0 and ES:BX the requester's entry point while the requester is loaded.
void DosInt2F(TRegisters& registers);

// ---- the requester's entry point ----------------------------------------------------------
// A far call of `entry` (ES:BX of the presence test) with three words pushed before it: a
// reserved word (0), the module and the function. AX holds the result (0 or an error code).
void CallRequester(const std::uint8_t* entry, TRegisters& registers, std::uint16_t reserved, std::uint16_t module,
                   std::uint16_t function);

// Modules and functions, with their registers.
inline constexpr std::uint16_t REQ_MODULE_CONNECTION = 0x10;
inline constexpr std::uint16_t REQ_TEST_CONNECTION = 5;      // CX connection
inline constexpr std::uint16_t REQ_CONNECTION_INFO = 7;      // CX connection: BH major, BL minor, CL type
inline constexpr std::uint16_t REQ_SERVER_NAME = 13;         // CX connection: ES:DI 48-byte name
inline constexpr std::uint16_t REQ_CONNECTION_BY_NAME = 14;  // DS:SI name: CX connection
inline constexpr std::uint16_t REQ_MODULE_TRANSPORT = 0x20;
inline constexpr std::uint16_t REQ_SEND_REQUEST = 6;  // BX function, CX connection, DS:SI DX fragments, ES:DI reply
inline constexpr std::uint16_t REQ_MODULE_SESSION = 0x32;
inline constexpr std::uint16_t REQ_USE_CONNECTION = 12;  // BX 5, CX connection, DL 8: use it for this program
inline constexpr std::uint16_t REQ_MODULE_WORKSTATION = 0x40;
inline constexpr std::uint16_t REQ_STARTUP_CHECK = 1;  // BX 0: AX 0 when the program is accepted
inline constexpr std::uint16_t REQ_DOS_HANDLE = 4;     // DS:SI 6-byte handle, BX mode, CX connection,
                                                       // DX:BP size (high:low): BX DOS handle
inline constexpr std::uint16_t REQ_DRIVE_PATH = 8;     // DS:SI "X:": ES:DI server path, DS:DX relative
                                                       // part (256 bytes each, '/' separators)
inline constexpr std::uint16_t REQ_MODULE_DRIVES = 0x43;
inline constexpr std::uint16_t REQ_FIRST_NETWORK_DRIVE = 9;  // BL the letter

inline constexpr std::uint8_t CONNECTION_TYPE_DIRECTORY = 0x33;  // connection type of a server from 4.00 on
inline constexpr std::uint8_t CONNECTION_TYPE_BINDERY = 0x32;

// Shell tables.
inline constexpr std::uint16_t SHELL_DRIVE_FLAG_TABLE = 0xEF01;
inline constexpr std::uint16_t SHELL_DRIVE_CONNECTION_TABLE = 0xEF02;
inline constexpr std::uint16_t SHELL_CONNECTION_TABLE = 0xEF03;
inline constexpr std::uint16_t SHELL_SERVER_NAME_TABLE = 0xEF04;
inline constexpr std::size_t SHELL_DRIVE_ENTRIES = 32;
inline constexpr std::size_t SHELL_CONNECTION_ENTRY_SIZE = 32;
inline constexpr std::size_t SHELL_SERVER_NAME_SIZE = 48;
inline constexpr std::uint16_t SHELL_CONNECTIONS = 8;
inline constexpr std::uint8_t DRIVE_FLAG_LOCAL = 0x80;
inline constexpr std::uint8_t DRIVE_FLAG_PERMANENT = 0x01;

}  // namespace dosnet
