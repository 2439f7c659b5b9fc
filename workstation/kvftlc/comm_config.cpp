// Reader of the communications configuration file and its stream cipher.
#include "workstation/kvftlc/comm_config.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"

namespace kvftlc {
namespace {

// The generator: three multiplicative congruential states, summed.
constexpr std::uint16_t MULTIPLIERS[3] = {171, 172, 170};
constexpr std::uint16_t MODULI[3] = {30269, 30307, 30323};

// The program's own key, used unless the setting names another.
constexpr CipherKey BUILT_IN_KEY = {0x4B, 0x56, 0x46, 0x54, 0x4C, 0x43, 0x17, 0x5A};

struct TCipherState {
  CipherKey key{};
  std::uint16_t seeds[3] = {};
  std::uint8_t table[257] = {};  // entry 256 stands for the 257th, always 1
  bool setUp = false;
};
TCipherState g_cipher;

std::uint16_t NextCipherRandom() {
  std::uint32_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    std::uint16_t s = g_cipher.seeds[k];
    if (s == 0) s = MULTIPLIERS[k];
    while (s >= MODULI[k]) s = static_cast<std::uint16_t>(s + MODULI[k]);
    s = static_cast<std::uint16_t>((static_cast<std::uint32_t>(s) * MULTIPLIERS[k]) % MODULI[k]);
    g_cipher.seeds[k] = s;
    sum += s;
  }
  return static_cast<std::uint16_t>(sum);
}

int SetUpCipher(const std::uint8_t* key) {
  g_cipher.setUp = false;  // a refused key leaves no cipher behind
  std::memcpy(g_cipher.key.data(), key, CIPHER_KEY_LENGTH);
  for (int k = 0; k < 3; ++k)
    g_cipher.seeds[k] = static_cast<std::uint16_t>(key[2 * k] | (key[2 * k + 1] << 8));
  if (g_cipher.seeds[0] == 0) return CIPHER_RC_BAD_KEY;
  for (int n = 0; n < 128; ++n) {
    const std::uint16_t value = NextCipherRandom();
    g_cipher.table[2 * n] = static_cast<std::uint8_t>(value & 0xFF);
    g_cipher.table[2 * n + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  g_cipher.table[256] = 1;
  g_cipher.setUp = true;
  return 0;
}

void CipherBytes(bool encipher, std::size_t length, std::uint16_t position, const std::uint8_t* in,
                 std::uint8_t* out) {
  unsigned i = (position + g_cipher.key[6]) % 256u;
  for (std::size_t k = 0; k < length; ++k) {
    const auto q = static_cast<std::uint16_t>(position + k);
    unsigned j = ((q & 0xFFu) + (q >> 8) + g_cipher.key[7]) % 256u;
    if (j == i) j += 1;
    const std::uint8_t ti = g_cipher.table[i];
    const std::uint8_t tj = g_cipher.table[j];
    out[k] = encipher ? static_cast<std::uint8_t>(static_cast<std::uint8_t>(in[k] + ti) ^ tj)
                      : static_cast<std::uint8_t>((in[k] ^ tj) - ti);
    i = (i + 1) % 256u;
  }
}

// ---- reader ---------------------------------------------------------------------------------

constexpr std::size_t BLOCK_SIZE = 512;
constexpr std::size_t LINE_ROOM = 256;

struct TReaderState {
  dos::TDosFile file;
  std::uint64_t blockOffset = 0;  // file offset of the block in the buffer
  std::uint8_t buffer[BLOCK_SIZE] = {};
  std::size_t count = 0;
  std::size_t index = 0;
  bool connectionBegun = false;
  char savedLine[LINE_ROOM + 1] = {};
  bool haveSavedLine = false;
};
TReaderState g_reader;

constexpr struct {
  const char* keyword;
  int code;
} KEYWORDS[] = {
    {"NAME(", COMM_KEY_NAME},
    {"CONNECTION_TYPE(", COMM_KEY_CONNECTION_TYPE},
    {"USER_ID(", COMM_KEY_USER_ID},
    {"PASSWORD(", COMM_KEY_PASSWORD},
    {"RECEIVE_PATH(", COMM_KEY_RECEIVE_PATH},
    {"PARTNER_LU_ALIAS(", COMM_KEY_PARTNER_LU_ALIAS},
    {"LOCAL_LU_ALIAS(", COMM_KEY_LOCAL_LU_ALIAS},
    {"MODE_NAME(", COMM_KEY_MODE_NAME},
    {"AUTO_GENERATE(", COMM_KEY_AUTO_GENERATE},
    {"REMOTEPATH(", COMM_KEY_REMOTEPATH},
    {"REMOTENAME(", COMM_KEY_REMOTENAME},
};

// Reads and deciphers the next block at the current file offset; false at the end or on error.
bool FillBuffer() {
  std::uint64_t offset = 0;
  if (g_reader.file.Seek(0, 1, &offset) != dos::DOS_OK) return false;
  g_reader.blockOffset = offset;
  std::size_t got = 0;
  if (g_reader.file.Read(g_reader.buffer, BLOCK_SIZE, got) != dos::DOS_OK) got = 0;
  g_reader.count = got;
  g_reader.index = 0;
  if (got != 0)
    CipherRequest(CIPHER_DECIPHER, got, static_cast<std::uint16_t>(offset & 0xFFFF), g_reader.buffer,
                  g_reader.buffer);
  return got != 0;
}

// The next line without blanks and tabs; false when the file ended before it began.
bool TakeLine(char (&line)[LINE_ROOM + 1]) {
  if (g_reader.haveSavedLine) {
    std::memcpy(line, g_reader.savedLine, sizeof line);
    g_reader.haveSavedLine = false;
    return true;
  }
  if (g_reader.index >= g_reader.count && !FillBuffer()) return false;
  std::size_t n = 0;
  while (n < LINE_ROOM) {
    if (g_reader.index >= g_reader.count && !FillBuffer()) break;
    const char c = static_cast<char>(g_reader.buffer[g_reader.index++]);
    if (c == '\n') break;
    if (c == ' ' || c == '\t') continue;
    line[n++] = c;
  }
  line[n] = 0;
  return true;
}

// The field a keyword code stores into, with its room.
char* FieldOf(ConnectionRecord& record, int code, std::size_t& room) {
  switch (code) {
    case COMM_KEY_NAME: room = 16; return record.name;
    case COMM_KEY_CONNECTION_TYPE: room = 8; return record.connectionType;
    case COMM_KEY_USER_ID: room = 10; return record.userId;
    case COMM_KEY_PASSWORD: room = 10; return record.password;
    case COMM_KEY_RECEIVE_PATH: room = 255; return record.receivePath;
    case COMM_KEY_PARTNER_LU_ALIAS: room = 8; return record.partnerLuAlias;
    case COMM_KEY_LOCAL_LU_ALIAS: room = 8; return record.localLuAlias;
    case COMM_KEY_MODE_NAME: room = 6; return record.modeName;
    case COMM_KEY_AUTO_GENERATE: room = 1; return &record.autoGenerate;
    case COMM_KEY_REMOTEPATH: room = 255; return record.remotePath;
    case COMM_KEY_REMOTENAME: room = 8; return record.remoteName;
    default: room = 0; return nullptr;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int CipherRequest(int request, std::size_t length, std::uint16_t position, const std::uint8_t* input,
                  std::uint8_t* output) {
  if (request == CIPHER_SET_UP) return SetUpCipher(input);
  if (!g_cipher.setUp) return CIPHER_RC_NOT_SET_UP;
  if (request != CIPHER_ENCIPHER && request != CIPHER_DECIPHER) return CIPHER_RC_BAD_REQUEST;
  CipherBytes(request == CIPHER_ENCIPHER, length, position, input, output);
  return 0;
}

CipherKey CommConfigKey() {
  const char* setting = std::getenv("KV_COMM_CONFIG_KEY");
  if (setting == nullptr || std::strlen(setting) != 2 * CIPHER_KEY_LENGTH) return BUILT_IN_KEY;
  CipherKey key{};
  for (std::size_t n = 0; n < CIPHER_KEY_LENGTH; ++n) {
    const int high = HexDigit(setting[2 * n]);
    const int low = HexDigit(setting[2 * n + 1]);
    if (high < 0 || low < 0) return BUILT_IN_KEY;
    key[n] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

int LookupCommConfigKeyword(char* line, std::size_t keywordLength) {
  for (char* p = line; *p != 0; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  for (const auto& entry : KEYWORDS)
    if (std::strlen(entry.keyword) == keywordLength && std::strncmp(line, entry.keyword, keywordLength) == 0)
      return entry.code;
  return COMM_KEY_NONE;
}

void CopyCommConfigValue(char* value, char* field, std::size_t room) {
  field[0] = 0;
  if (char* close = std::strchr(value, ')'); close != nullptr) *close = 0;
  std::size_t n = 0;
  for (; n < room && value[n] != 0; ++n) field[n] = value[n];
  for (; n < room; ++n) field[n] = 0;
  if (room > 1) {
    field[room] = 0;
    for (std::size_t k = 0; k < room; ++k)
      field[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[k])));
  }
}

int OpenCommConfig(std::string_view path, const CipherKey& key) {
  CloseCommConfig();
  if (int rc = CipherRequest(CIPHER_SET_UP, CIPHER_KEY_LENGTH, 0, key.data(), nullptr); rc != 0) return rc;
  if (dos::DosResult rc = dos::OpenFile(path, dos::OPEN_READ | dos::SHARE_DENY_NONE, g_reader.file);
      rc != dos::DOS_OK)
    return rc;
  std::uint64_t position = 0;
  if (dos::DosResult rc = g_reader.file.Seek(0, 1, &position); rc != dos::DOS_OK) {
    g_reader.file.Close();
    return rc;
  }
  g_reader.blockOffset = position;
  g_reader.count = g_reader.index = 0;
  g_reader.haveSavedLine = false;
  return 0;
}

int CloseCommConfig() {
  if (!g_reader.file.IsOpen()) return -1;
  g_reader.file.Close();
  g_reader.count = g_reader.index = 0;
  g_reader.haveSavedLine = false;
  return 0;
}

int ReadCommConfigRecord(ConnectionRecord& record) {
  if (!g_reader.file.IsOpen()) return -1;
  g_reader.connectionBegun = false;
  char line[LINE_ROOM + 1];
  for (;;) {
    if (!TakeLine(line)) return g_reader.connectionBegun ? 0 : 1;
    char* open = std::strchr(line, '(');
    if (open == nullptr) continue;
    const std::size_t keywordLength = static_cast<std::size_t>(open - line) + 1;
    const int code = LookupCommConfigKeyword(line, keywordLength);
    char* value = line + keywordLength;
    if (code == COMM_KEY_NAME) {
      if (g_reader.connectionBegun) {
        std::memcpy(g_reader.savedLine, line, sizeof line);
        g_reader.haveSavedLine = true;
        return 0;
      }
      g_reader.connectionBegun = true;
      record = ConnectionRecord{};
    }
    if (!g_reader.connectionBegun) continue;  // before the first NAME( line
    std::size_t room = 0;
    if (char* field = FieldOf(record, code, room); field != nullptr) CopyCommConfigValue(value, field, room);
  }
}

int FindCommConfigConnection(std::string_view name, ConnectionRecord& record) {
  if (!g_reader.file.IsOpen()) return -1;
  g_reader.file.Seek(0, 0);
  g_reader.count = g_reader.index = 0;
  g_reader.haveSavedLine = false;
  ConnectionRecord candidate;
  for (;;) {
    if (int rc = ReadCommConfigRecord(candidate); rc != 0) return rc;
    if (std::string_view(candidate.name) == name) {
      record = candidate;
      return 0;
    }
  }
}

}  // namespace kvftlc
