// Result codes of the Kelvaro network: the server's completion codes (one byte, as the server has
// always answered them) and the client library's own codes (0x88xx), all 16-bit, 0 = success.
//
// Every face (the Windows library, the OS/2 library, the DOS requester) reports these same numbers;
// the core returns them as values and never throws for an expected refusal.
#pragma once

#include <cstdint>

using KrResult = std::uint16_t;

enum : KrResult {
  KR_SUCCESS = 0,

  // ---- the server's completion codes --------------------------------------------------------
  KR_INVALID_DRIVE = 15,          // a letter outside A-Z, or a drive that is not mapped
  KR_INVALID_FILE_HANDLE = 136,   // a queue job's file handle that is not the open one
  KR_NO_SUCH_VOLUME = 152,        // a volume name or number the server does not have
  KR_NO_SET_PRIVILEGE = 140,      // trustees granted or listed without access control rights
  KR_INVALID_PATH = 156,          // a path that does not exist, or climbs above its volume
  KR_NO_SUCH_QUEUE = 209,         // a queue ID that names no job queue
  KR_QUEUE_FULL = 212,            // every job number of the queue is in use
  KR_NO_SUCH_JOB = 213,           // a job number the queue does not hold
  KR_PASSWORD_NOT_UNIQUE = 215,   // the new password is the one the object has already
  KR_NOT_ITEM_PROPERTY = 232,     // a value written into a set property
  KR_ALREADY_MEMBER = 233,
  KR_NO_SUCH_MEMBER = 234,        // also "not a member" from KrIsMemberOfSet
  KR_NOT_SET_PROPERTY = 235,      // a member added to, or looked up in, an item property
  KR_NO_SUCH_SEGMENT = 236,       // a segment beyond the value (or an item never written)
  KR_PROPERTY_EXISTS = 237,
  KR_OBJECT_EXISTS = 238,
  KR_INVALID_NAME = 239,          // empty, too long, or with a character names may not hold
  KR_WILDCARD_NOT_ALLOWED = 240,  // '*' or '?' where one object or property is meant
  KR_INVALID_SECURITY = 241,      // a security the caller may not give, or object security changed by a non-supervisor
  KR_NO_DELETE_PRIVILEGE = 244,   // an object removed by a non-supervisor, or SUPERVISOR, which no one may remove
  KR_NO_CREATE_PRIVILEGE = 245,   // an object or queue created by a non-supervisor
  KR_NO_PROPERTY_CREATE_PRIVILEGE = 247,  // a property defined on an object the caller may not write
  KR_NO_PROPERTY_WRITE_PRIVILEGE = 248,   // a value or set member changed without the property's write level
  KR_ALREADY_ATTACHED = 248,      // the workstation has a connection to that server already (the client's 248)
  KR_NO_PROPERTY_READ_PRIVILEGE = 249,    // a property read without its read level
  KR_NO_SUCH_PROPERTY = 251,      // also the end of a property scan
  KR_NO_SUCH_OBJECT = 252,        // also the end of an object scan
  KR_BAD_STATION_NUMBER = 253,    // a connection number not in use on the server
  KR_SERVER_FAILURE = 254,        // the server's database could not be read or written
  KR_WRONG_PASSWORD = 255,        // login, or a password change with a wrong old password

  // ---- the client library's own codes -------------------------------------------------------
  KR_INVALID_CONNECTION = 0x8801,  // no such connection ID, or no connection chosen at all
  KR_INVALID_PARAMETER = 0x8802,   // an argument outside what the call takes (a mode, a number)
  KR_NO_FREE_DRIVE = 0x8806,       // no letter F-Z is free for a mapping
  KR_NOT_ATTACHED = 0x880F,        // the workstation has no connection to the named server
  KR_NO_FREE_CONNECTION = 0x8810,  // the workstation's (or the server's) connection table is full
  KR_NOT_NETWORK_DRIVE = 0x883C,   // a local drive where a network drive is meant
  KR_UNKNOWN_SERVER = 0x8847,      // no server of that name on the network
};
