// The client configuration file module: one open file, records walked by their length words.
#include "installer/client_config.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/codec/record_io.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace installer {
namespace {

// The state of the one open file, shared by the functions below through Module(). A caller opens,
// then reads, skips, finds, appends or rewrites at the shared file position, and closes. The
// position carries over from call to call, while `work` holds the record read last and is
// overwritten by the next read.
struct TClientConfigFile {
  bool open = false;
  dos::TDosFile file;
  std::string fileName;
  std::array<std::uint8_t, CLIENT_CONFIG_HEADER_SIZE> header{};
  // Grows to the longest record read, so no length word can make a read pass its end.
  std::vector<std::uint8_t> work = std::vector<std::uint8_t>(CLIENT_CONFIG_RECORD_SIZE);
};

TClientConfigFile& Module() {
  static TClientConfigFile module;
  return module;
}

// The header's first word does double duty: ReadHeader takes it as the header's length, and the
// walks take it as the offset of the first record.
std::uint16_t FirstRecordOffset() { return codec::GetU16(Module().header.data()); }

// Reads count bytes; a file that ends first is a short read (got < count) with DOS_OK.
dos::DosResult ReadBytes(void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (count == 0) return dos::DOS_OK;
  return Module().file.Read(buffer, count, got);
}

// Moving by 0 from origin 1, the current position, changes nothing and reports where the file
// stands. Origin 0 counts from the start, 2 from the end.
dos::DosResult Tell(std::uint64_t& position) { return Module().file.Seek(0, 1, &position); }

// A record's length word, checked against the bytes that hold it.
std::optional<std::uint16_t> RecordLength(std::span<const std::uint8_t> record) {
  if (record.size() < CLIENT_CONFIG_RECORD_HEADER_SIZE) return std::nullopt;
  std::uint16_t length = codec::GetU16(record.data());
  // Both bounds matter, because callers take record.first(length): of a 300-byte span a length of
  // 280 is accepted and 301 refused.
  if (length < CLIENT_CONFIG_RECORD_HEADER_SIZE || length > record.size()) return std::nullopt;
  return length;
}

// Reads the record at the current position into the work record: 0 with status 0 for a whole
// record, 0 with status 3 when the file ends before the record does, or the error number with the
// position put back at the record's start.
int ReadWorkRecord(std::uint16_t& status) {
  auto& m = Module();
  std::uint64_t start = 0;
  if (dos::DosResult rc = Tell(start)) return rc;
  std::uint8_t lengthWord[2];
  std::size_t got = 0;
  dos::DosResult rc = ReadBytes(lengthWord, sizeof lengthWord, got);
  if (rc == dos::DOS_OK && got == sizeof lengthWord) {
    const std::uint16_t length = codec::GetU16(lengthWord);
    // The subtraction of 2 below and the unchecked byte 4 in IsLiveRecordNamed and
    // RewriteClientConfigRecord rely on this minimum.
    if (length < CLIENT_CONFIG_RECORD_HEADER_SIZE) {
      m.file.Seek(static_cast<std::int64_t>(start), 0);
      return CLIENT_CONFIG_INVALID_DATA;
    }
    // `work` becomes exactly as long as the record. CopyWorkRecordTo compares that size with the
    // buffer, and RewriteClientConfigRecord takes it as the old length.
    m.work.assign(length, 0);
    std::memcpy(m.work.data(), lengthWord, sizeof lengthWord);
    rc = ReadBytes(m.work.data() + 2, length - 2u, got);
    if (rc == dos::DOS_OK && got == length - 2u) {
      status = CLIENT_CONFIG_OK;
      return 0;
    }
  }
  if (rc == dos::DOS_OK) {
    status = CLIENT_CONFIG_END_OF_FILE;
    return 0;
  }
  m.file.Seek(static_cast<std::int64_t>(start), 0);
  return rc;
}

// A shorter record is padded with zeros. A longer one is cut and its length word lowered to match:
// 400 bytes copied into a buffer of 300 carry the length 300, so the copy never claims bytes it
// lacks.
void CopyWorkRecordTo(std::span<std::uint8_t> buffer) {
  const auto& work = Module().work;
  const std::size_t n = std::min(work.size(), buffer.size());
  std::copy_n(work.begin(), n, buffer.begin());
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), std::uint8_t{0});
  if (work.size() > buffer.size() && buffer.size() >= 2)
    codec::PutU16(buffer.data(), static_cast<std::uint16_t>(buffer.size()));
}

bool IsLiveRecordNamed(const std::vector<std::uint8_t>& record, std::string_view name) {
  if (record[4] != 0) return false;  // superseded
  // The flag is the 271st byte, so a record of 270 bytes or fewer has none and counts as not
  // hidden.
  if (record.size() > 270 && (record[270] & CLIENT_CONFIG_FLAG_HIDDEN) != 0) return false;
  std::size_t n = 0;
  while (n < 9 && 5 + n < record.size() && record[5 + n] != 0) ++n;
  return dos::EqualsIgnoreCase(std::string_view(reinterpret_cast<const char*>(record.data() + 5), n), name);
}

// C:\KV\CLIENT.CFG gives C:\KV\CLIENT.TMP; a path without an extension gets .TMP at its end.
std::string TwinName(std::string_view path) {
  const auto dot = FindFileExtension(path);
  return std::string(path.substr(0, dot.value_or(path.size()))) + ".TMP";
}

dos::DosResult OpenShared(const std::string& path) {
  return dos::OpenFile(path, dos::OPEN_READ_WRITE | dos::SHARE_DENY_NONE, Module().file);
}

// Reads the header; a file too short for the header bytes its length word promises is a read fault.
dos::DosResult ReadHeader() {
  auto& m = Module();
  m.header.fill(0);
  std::size_t got = 0;
  dos::DosResult rc = ReadBytes(m.header.data(), 2, got);
  if (rc == dos::DOS_OK && got == 2) {
    const std::size_t length = codec::GetU16(m.header.data());
    // A header longer than the known size is read just that far, yet its full length still places
    // the first record. A shorter one leaves the remaining bytes at zero.
    const std::size_t rest = std::min<std::size_t>(length, CLIENT_CONFIG_HEADER_SIZE);
    if (rest > 2) {
      rc = ReadBytes(m.header.data() + 2, rest - 2, got);
      if (rc == dos::DOS_OK && got != rest - 2) rc = dos::DOSERR_READ_FAULT;
    }
  } else if (rc == dos::DOS_OK) {
    rc = dos::DOSERR_READ_FAULT;
  }
  // A nonzero third byte makes the header count as zeros, so FirstRecordOffset gives 0 and the
  // walks start at the file's first byte.
  if (rc == dos::DOS_OK && m.header[2] != 0) m.header.fill(0);
  return rc;
}

}  // namespace

std::optional<std::size_t> FindFileExtension(std::string_view path) {
  // The last of the three marks is a dot just when no directory or drive mark follows it:
  // C:\KV.OLD\CLIENT has no extension, although its directory contains a dot.
  const std::size_t at = path.find_last_of(".\\:");
  if (at == std::string_view::npos || path[at] != '.') return std::nullopt;
  return at;
}

// The return value carries file and data errors, `status` the module's own refusals, which come
// with a return of 0. A caller must test both, here and in the other functions that take a status.
int OpenClientConfig(std::string_view path, std::uint16_t& status) {
  auto& m = Module();
  if (m.open) {
    status = CLIENT_CONFIG_ALREADY_OPEN;
    return 0;
  }
  if (path.empty()) {
    status = CLIENT_CONFIG_EMPTY_NAME;
    return 0;
  }
  if (path.size() > CLIENT_CONFIG_NAME_LENGTH) {
    status = CLIENT_CONFIG_NAME_TOO_LONG;
    return 0;
  }
  status = CLIENT_CONFIG_OK;
  m.fileName = std::string(path);
  dos::DosResult rc = OpenShared(m.fileName);
  if (rc == dos::DOSERR_FILE_NOT_FOUND) {
    // A missing file is replaced by its .TMP twin, renamed and then opened. Without a twin, rc
    // still says that the file was not found and is returned below.
    const std::string twin = TwinName(m.fileName);
    std::uint16_t attributes = 0;
    if (dos::GetFileAttributes(twin, attributes) == dos::DOS_OK) {
      if (dos::DosResult renamed = dos::RenameFile(twin, m.fileName)) return renamed;
      rc = OpenShared(m.fileName);
    }
  }
  if (rc != dos::DOS_OK) return rc;
  if ((rc = ReadHeader()) != dos::DOS_OK) {
    m.file.Close();
    return rc;
  }
  // Set last, so a file whose header cannot be read does not count as open.
  m.open = true;
  return 0;
}

int CloseClientConfig(std::uint16_t& status) {
  auto& m = Module();
  if (!m.open) {
    status = CLIENT_CONFIG_NOT_OPEN;
    return 0;
  }
  status = CLIENT_CONFIG_OK;
  // Cleared before the close, so a close that fails does not leave the module refusing the next
  // open.
  m.open = false;
  return m.file.Close();
}

int ReadClientConfigRecord(std::span<std::uint8_t> buffer, std::uint16_t& status) {
  if (!Module().open) {
    status = CLIENT_CONFIG_NOT_OPEN;
    return 0;
  }
  const int rc = ReadWorkRecord(status);
  if (rc == 0 && status == CLIENT_CONFIG_OK) CopyWorkRecordTo(buffer);
  return rc;
}

// Counts from the first record, not from the current position, and includes superseded and hidden
// records. With the first record at 64 and lengths of 300 and 280, a count of 2 ends at 644; a
// count of 0 goes to the first record.
int SkipClientConfigRecords(std::uint32_t count, std::uint16_t& status) {
  auto& m = Module();
  if (!m.open) {
    status = CLIENT_CONFIG_NOT_OPEN;
    return 0;
  }
  status = CLIENT_CONFIG_OK;
  std::uint64_t remembered = 0, size = 0;
  if (dos::DosResult rc = Tell(remembered)) return rc;
  if (dos::DosResult rc = m.file.GetSize(size)) return rc;
  std::uint64_t at = FirstRecordOffset();
  int rc = m.file.Seek(static_cast<std::int64_t>(at), 0);
  for (std::uint32_t i = 0; rc == 0 && i < count; ++i) {
    std::uint8_t lengthWord[2];
    std::size_t got = 0;
    rc = ReadBytes(lengthWord, sizeof lengthWord, got);
    if (rc != 0) break;
    const std::uint16_t length = got == sizeof lengthWord ? codec::GetU16(lengthWord) : 0;
    // A seek beyond the end of a file succeeds, so the end is checked here. A record ending
    // exactly at the file's size passes, which lets a caller skip past the last one.
    if (got < sizeof lengthWord || at + length > size) {
      status = CLIENT_CONFIG_END_OF_FILE;
      break;
    }
    if (length < CLIENT_CONFIG_RECORD_HEADER_SIZE) {
      rc = CLIENT_CONFIG_INVALID_DATA;
      break;
    }
    at += length;
    rc = m.file.Seek(static_cast<std::int64_t>(at), 0);
  }
  if (rc != 0 || status != CLIENT_CONFIG_OK) m.file.Seek(static_cast<std::int64_t>(remembered), 0);
  return rc;
}

// Success leaves the position at the start of the record found, so RewriteClientConfigRecord can
// follow directly. When nothing matches, the buffer is untouched and the position stays at the end
// of the walk.
int FindClientConfigRecord(std::string_view name, std::span<std::uint8_t> buffer, std::uint16_t& status) {
  auto& m = Module();
  if (!m.open) {
    status = CLIENT_CONFIG_NOT_OPEN;
    return 0;
  }
  std::uint64_t remembered = 0, start = 0;
  if (dos::DosResult rc = Tell(remembered)) return rc;
  if (dos::DosResult rc = m.file.Seek(FirstRecordOffset(), 0)) return rc;
  for (;;) {
    if (dos::DosResult rc = Tell(start)) return rc;
    if (int rc = ReadWorkRecord(status)) {
      m.file.Seek(static_cast<std::int64_t>(remembered), 0);
      return rc;
    }
    if (status == CLIENT_CONFIG_END_OF_FILE) {
      status = CLIENT_CONFIG_NOT_FOUND;
      return 0;
    }
    if (IsLiveRecordNamed(m.work, name)) break;
  }
  if (dos::DosResult rc = m.file.Seek(static_cast<std::int64_t>(start), 0)) return rc;
  CopyWorkRecordTo(buffer);
  return 0;
}

int AddClientConfigClient(std::string& name, std::uint16_t& status) {
  // The caller's string is upper-cased in place but not cut, so it can be longer than the name
  // stored.
  name = dos::ToUpperAscii(name);
  // Cut first, so a longer name finds the client it would be stored as.
  const std::string_view stored = std::string_view(name).substr(0, CLIENT_NAME_LENGTH);
  std::array<std::uint8_t, CLIENT_CONFIG_RECORD_SIZE> found{};
  if (int rc = FindClientConfigRecord(stored, found, status)) return rc;
  if (status == CLIENT_CONFIG_OK) status = CLIENT_CONFIG_DUPLICATE_CLIENT;
  if (status != CLIENT_CONFIG_NOT_FOUND) return 0;
  ClientConfigRecord record;
  codec::CopyText(record.clientName, stored);
  std::array<std::uint8_t, CLIENT_CONFIG_RECORD_SIZE> bytes{};
  // AppendClientConfigRecord takes the length from these bytes, so the defaults of
  // ClientConfigRecord must carry a valid length word.
  codec::Encode(CLIENT_CONFIG_RECORD_LAYOUT, record, bytes);
  return AppendClientConfigRecord(bytes, status);
}

int AppendClientConfigRecord(std::span<const std::uint8_t> record, std::uint16_t& status) {
  auto& m = Module();
  if (!m.open) {
    status = CLIENT_CONFIG_NOT_OPEN;
    return 0;
  }
  status = CLIENT_CONFIG_OK;
  const auto length = RecordLength(record);
  if (!length) return CLIENT_CONFIG_INVALID_DATA;
  if (dos::DosResult rc = m.file.Seek(0, 2)) return rc;
  // Bytes of the span beyond the record's own length are not written.
  return codec::WriteRecordBytes(m.file, record.first(*length));
}

// Replaces the record at the current position, so the caller must have placed it with a find or a
// skip. The old record is read first to learn its length. After success the position is behind the
// old record's place in all three cases, ready for the next read.
int RewriteClientConfigRecord(std::span<const std::uint8_t> record, std::uint16_t& status) {
  auto& m = Module();
  if (!m.open) {
    status = CLIENT_CONFIG_NOT_OPEN;
    return 0;
  }
  status = CLIENT_CONFIG_OK;
  const auto newLength = RecordLength(record);
  if (!newLength) return CLIENT_CONFIG_INVALID_DATA;
  std::uint64_t position = 0;
  if (dos::DosResult rc = Tell(position)) return rc;
  if (int rc = ReadWorkRecord(status); rc != 0 || status != CLIENT_CONFIG_OK) return rc;
  const auto at = static_cast<std::int64_t>(position);
  if (dos::DosResult rc = m.file.Seek(at, 0)) return rc;
  const std::size_t oldLength = m.work.size();
  const auto fresh = record.first(*newLength);
  if (oldLength == *newLength) return codec::WriteRecordBytes(m.file, fresh);
  // With an old length of 300 and a new one of 280, 300 bytes are written, the last 20 of them
  // zero. The length word must go back to 300, or the next walk would land inside this record.
  if (oldLength > *newLength) {
    // The record keeps its place and size, zeros after the new contents.
    std::fill(m.work.begin(), m.work.end(), std::uint8_t{0});
    std::copy(fresh.begin(), fresh.end(), m.work.begin());
    codec::PutU16(m.work.data(), static_cast<std::uint16_t>(oldLength));
    return codec::WriteRecordBytes(m.file, m.work);
  }
  // Appended first: should anything fail, the old copy is still the live one.
  if (dos::DosResult rc = m.file.Seek(0, 2)) return rc;
  if (dos::DosResult rc = codec::WriteRecordBytes(m.file, fresh)) return rc;
  // Marks the old copy as superseded, so IsLiveRecordNamed passes it over. Its length word is
  // kept, because the walks still step across it.
  m.work[4] = 1;
  if (dos::DosResult rc = m.file.Seek(at, 0)) return rc;
  return codec::WriteRecordBytes(m.file, m.work);
}

int CreateClientConfig(std::string_view path, std::uint16_t& status) {
  if (Module().open) {
    status = CLIENT_CONFIG_ALREADY_OPEN;
    return 0;
  }
  if (path.size() > CLIENT_CONFIG_NAME_LENGTH) {
    status = CLIENT_CONFIG_NAME_TOO_LONG;
    return 0;
  }
  status = CLIENT_CONFIG_OK;
  // A file of its own, not the module's: the new file is closed again here and has to be opened
  // with OpenClientConfig before use.
  dos::TDosFile file;
  dos::DosResult rc = dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, true, file);
  if (rc == dos::DOSERR_FILE_EXISTS) {
    status = CLIENT_CONFIG_FILE_EXISTS;
    return 0;
  }
  if (rc != dos::DOS_OK) return rc;
  rc = codec::WriteRecord(file, CLIENT_CONFIG_HEADER_LAYOUT, ClientConfigHeader{});
  const dos::DosResult closed = file.Close();
  // A failed write is reported ahead of a failed close.
  return rc != dos::DOS_OK ? rc : closed;
}

int SetConfigPathVolume(std::string_view path, std::string_view volumePrefix) {
  std::uint16_t status = 0;
  // A file already open in the module ends the call here, before the close at the end, so it stays
  // open for whoever opened it.
  if (OpenClientConfig(path, status) != 0 || status != CLIENT_CONFIG_OK) return CONFIG_VOLUME_NOT_OPENED;
  // Room for any record, so a long one is rewritten whole; reading starts where the rewrites
  // reposition to, even when the header says the records start elsewhere than after it.
  std::vector<std::uint8_t> buffer(CLIENT_CONFIG_MAX_RECORD_SIZE);
  int result = CONFIG_VOLUME_OK;
  if (SkipClientConfigRecords(0, status) != 0 || status != CLIENT_CONFIG_OK) result = CONFIG_VOLUME_NOT_POSITIONED;
  // The index also advances for records passed over with continue, because SkipClientConfigRecords
  // counts those too.
  for (std::uint32_t i = 0; result == CONFIG_VOLUME_OK; ++i) {
    if (ReadClientConfigRecord(buffer, status) != 0 || status != CLIENT_CONFIG_OK) {
      // A read that fails with an error number leaves `status` at CLIENT_CONFIG_OK, so just the
      // real end of the file counts as a normal finish.
      if (status != CLIENT_CONFIG_END_OF_FILE) result = CONFIG_VOLUME_READ_FAILED;
      break;
    }
    const std::uint16_t length = codec::GetU16(buffer.data());
    if (length < CLIENT_CONFIG_RECORD_SIZE) continue;  // no room for a path entry
    const auto head = std::span<std::uint8_t>(buffer).first(CLIENT_CONFIG_RECORD_SIZE);
    ClientConfigRecord record;
    codec::Decode(CLIENT_CONFIG_RECORD_LAYOUT, head, record);
    const std::string_view entry = codec::TextOf(record.pathEntry);
    const std::size_t colon = entry.find(':');
    if (record.kind != CLIENT_CONFIG_KIND_PATH || colon == std::string_view::npos) continue;
    // The read has moved past the record, and the rewrite needs the position at its start.
    if (SkipClientConfigRecords(i, status) != 0 || status != CLIENT_CONFIG_OK) {
      result = CONFIG_VOLUME_NOT_POSITIONED;
      break;
    }
    // The old colon is dropped with the volume, so the prefix must bring its own: SYS:KELVAN with
    // the prefix VOL1: becomes VOL1:KELVAN. The result is a separate string because `entry` still
    // views the field that is overwritten next.
    const std::string moved = std::string(volumePrefix) + std::string(entry.substr(colon + 1));
    // An entry that CopyText refuses ends the loop; records rewritten before it keep their new
    // volume.
    if (!codec::CopyText(record.pathEntry, moved)) {
      result = CONFIG_VOLUME_NOT_REWRITTEN;
      break;
    }
    codec::Encode(CLIENT_CONFIG_RECORD_LAYOUT, record, head);
    // The length equals the old record's, so the rewrite happens in place: nothing is appended for
    // this loop to meet again. Bytes beyond the first CLIENT_CONFIG_RECORD_SIZE go back as read,
    // since the encoding works on `head` alone.
    if (RewriteClientConfigRecord(std::span<const std::uint8_t>(buffer).first(length), status) != 0 ||
        status != CLIENT_CONFIG_OK) {
      result = CONFIG_VOLUME_NOT_REWRITTEN;
      break;
    }
  }
  CloseClientConfig(status);
  return result;
}

}  // namespace installer
