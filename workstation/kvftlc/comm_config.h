// The communications configuration file: an enciphered text of KEYWORD(value) lines, one
// connection from each NAME( line to the next, and the stream cipher that hides it.
//
// The file is deciphered in 512-byte blocks, each at its own file offset (the low 16 bits of the
// offset are the cipher position), so a writer enciphers block by block the same way. Values are
// stored upper-cased and cut to their field's room; the reader never fails on content. One file
// is open at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kvftlc {

inline constexpr std::size_t CIPHER_KEY_LENGTH = 8;
using CipherKey = std::array<std::uint8_t, CIPHER_KEY_LENGTH>;

// CipherRequest requests and results.
inline constexpr int CIPHER_SET_UP = 0;
inline constexpr int CIPHER_ENCIPHER = 1;
inline constexpr int CIPHER_DECIPHER = 2;
inline constexpr int CIPHER_RC_BAD_REQUEST = 0x0B01;
inline constexpr int CIPHER_RC_BAD_KEY = 0x0B02;
inline constexpr int CIPHER_RC_NOT_SET_UP = 0x0B03;

// Request 0 sets up from the 8-byte key in input; 1 enciphers and 2 deciphers length bytes from
// input to output (they may be the same buffer), the first byte at position.
int CipherRequest(int request, std::size_t length, std::uint16_t position, const std::uint8_t* input,
                  std::uint8_t* output);

// The key of the communications configuration file: the setting KV_COMM_CONFIG_KEY (16
// hexadecimal digits, the key's bytes in order) when it holds one, else the program's own.
CipherKey CommConfigKey();

// Keyword codes (0: none; 11 has no keyword).
enum CommKeyword : int {
  COMM_KEY_NONE = 0,
  COMM_KEY_NAME = 1,
  COMM_KEY_CONNECTION_TYPE = 2,
  COMM_KEY_USER_ID = 3,
  COMM_KEY_PASSWORD = 4,
  COMM_KEY_RECEIVE_PATH = 5,
  COMM_KEY_PARTNER_LU_ALIAS = 6,
  COMM_KEY_LOCAL_LU_ALIAS = 7,
  COMM_KEY_MODE_NAME = 8,
  COMM_KEY_AUTO_GENERATE = 9,
  COMM_KEY_REMOTEPATH = 10,
  COMM_KEY_REMOTENAME = 12,
};

struct ConnectionRecord {
  char name[17] = {};
  char connectionType[9] = {};
  char receivePath[256] = {};
  char userId[11] = {};
  char password[11] = {};
  char partnerLuAlias[9] = {};
  char localLuAlias[9] = {};
  char modeName[7] = {};
  char remotePath[256] = {};
  char autoGenerate = 0;  // one character, no terminator
  char remoteName[9] = {};
};

// Sets up the cipher and opens the file (a DOS path) read-only, sharing with everyone.
// 0, or the cipher's or the system's error code; no file stays open on failure.
int OpenCommConfig(std::string_view path, const CipherKey& key);
// -1 when no file is open.
int CloseCommConfig();
// The next connection: 0 with the record filled, 1 at the end of the file, -1 with no file open.
int ReadCommConfigRecord(ConnectionRecord& record);
// Rewinds and reads until the connection whose NAME equals name exactly; 0, or the reader's
// non-zero result (1 when none matches).
int FindCommConfigConnection(std::string_view name, ConnectionRecord& record);

// The line steps: the code of the keyword the line starts with (the line is upper-cased in place
// first), and a value stored into a field of room characters.
int LookupCommConfigKeyword(char* line, std::size_t keywordLength);
void CopyCommConfigValue(char* value, char* field, std::size_t room);

}  // namespace kvftlc
