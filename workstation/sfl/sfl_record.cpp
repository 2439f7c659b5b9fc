// Packing and unpacking of send file list records between their memory and stored forms.
//
// A stored count never exceeds its field's width: packing measures the memory text within the
// width, unpacking clamps the count before it copies, and the memory text always keeps its NUL.
#include "workstation/sfl/sfl_record.h"

#include <algorithm>
#include <cstring>

namespace sfl {
namespace {

// Memory text (NUL-terminated within room W + 1) to count byte and W raw characters.
template <std::size_t W>
void PackText(const char (&text)[W + 1], std::uint8_t& count, std::uint8_t (&chars)[W]) {
  // The scan looks at no more than W characters, so text that fills its field, or has lost its
  // NUL, still gives a count of at most W. "C:\DATA\REPORT.TXT" in the 64-wide file name gives n =
  // 18.
  std::size_t n = 0;
  while (n < W && text[n] != 0) ++n;
  // The widest text here is 64, so the narrowing to one byte loses nothing.
  count = static_cast<std::uint8_t>(n);
  std::memcpy(chars, text, n);
  // Whatever the memory text holds after its NUL is not copied; the rest of the stored field
  // becomes zeros, so equal texts give equal bytes.
  std::fill(chars + n, chars + W, std::uint8_t{0});
}

// The inverse of PackText, except that stored characters beyond the count are dropped and come
// back as zeros.
template <std::size_t W>
void UnpackText(std::uint8_t count, const std::uint8_t (&chars)[W], char (&text)[W + 1]) {
  // A damaged count of 200 in a 64-wide field becomes 64 here, before it can steer the copy below.
  std::size_t n = std::min<std::size_t>(count, W);
  std::memcpy(text, chars, n);
  // The fill runs to W + 1, so even a full field of W characters ends in a NUL.
  std::fill(text + n, text + W + 1, '\0');
}

}  // namespace

SflStoredRecord PackSflRecord(const SendFileListRecord& r) {
  SflStoredRecord s;
  s.dataLength = r.dataLength;
  s.status = r.status;
  std::memcpy(s.unused3, r.unused3, sizeof s.unused3);
  // The reason code has neither count nor terminator, so all four bytes are copied as they are,
  // NULs included.
  std::memcpy(s.reasonCode, r.reasonCode, sizeof s.reasonCode);
  s.year = r.sflTime.year;
  s.month = r.sflTime.month;
  s.day = r.sflTime.day;
  s.hour = r.sflTime.hour;
  s.minute = r.sflTime.minute;
  s.second = r.sflTime.second;
  s.hundredths = r.sflTime.hundredths;
  PackText<64>(r.fileName, s.fileNameCount, s.fileName);
  PackText<10>(r.ackUserId, s.ackUserIdCount, s.ackUserId);
  PackText<8>(r.ackNodeId, s.ackNodeIdCount, s.ackNodeId);
  s.fileType = r.fileType;
  s.afterSendAction = r.afterSendAction;
  PackText<3>(r.renameExtension, s.renameExtensionCount, s.renameExtension);
  // The job number carries its own count, so it is clamped instead of measured, and a zero byte
  // inside it would not end it. Bytes beyond the count keep the zeros that `s` starts with.
  s.jobNumberCount = std::min<std::uint8_t>(r.jobNumber[0], 8);
  std::memcpy(s.jobNumber, r.jobNumber + 1, s.jobNumberCount);
  PackText<64>(r.remoteName, s.remoteNameCount, s.remoteName);
  PackText<10>(r.userId, s.userIdCount, s.userId);
  PackText<8>(r.nodeId, s.nodeIdCount, s.nodeId);
  s.origin = r.origin;
  s.replaceOption = r.replaceOption;
  PackText<5>(r.recordLength, s.recordLengthCount, s.recordLength);
  s.recordFormat = r.recordFormat;
  PackText<8>(r.terminalId, s.terminalIdCount, s.terminalId);
  s.spareFlag = r.spareFlag;
  s.carried222 = r.carried222;
  PackText<8>(r.spareText, s.spareTextCount, s.spareText);
  s.carried233 = r.carried233;
  s.carried235 = r.carried235;
  s.carried237 = r.carried237;
  s.carried238 = r.carried238;
  s.carried240 = r.carried240;
  s.feedbackCount = r.feedbackCount;
  // One memory array feeds three separately named stored words, at offsets 244, 246 and 248;
  // UnpackSflRecord must use the same order.
  s.carried244 = r.carried244[0];
  s.carried246 = r.carried244[1];
  s.carried248 = r.carried244[2];
  return s;
}

// `recordNumber` has no stored counterpart, so it stays 0 here.
SendFileListRecord UnpackSflRecord(const SflStoredRecord& s) {
  SendFileListRecord r;
  r.dataLength = s.dataLength;
  r.status = s.status;
  std::memcpy(r.unused3, s.unused3, sizeof r.unused3);
  std::memcpy(r.reasonCode, s.reasonCode, sizeof r.reasonCode);
  // The initialisers follow the declaration order of SflTime; two swapped byte members would still
  // compile.
  r.sflTime = SflTime{s.year, s.month, s.day, s.hour, s.minute, s.second, s.hundredths};
  UnpackText<64>(s.fileNameCount, s.fileName, r.fileName);
  UnpackText<10>(s.ackUserIdCount, s.ackUserId, r.ackUserId);
  UnpackText<8>(s.ackNodeIdCount, s.ackNodeId, r.ackNodeId);
  r.fileType = s.fileType;
  r.afterSendAction = s.afterSendAction;
  UnpackText<3>(s.renameExtensionCount, s.renameExtension, r.renameExtension);
  // The clamped count is stored first because the copy below takes its length from it.
  r.jobNumber[0] = std::min<std::uint8_t>(s.jobNumberCount, 8);
  std::memcpy(r.jobNumber + 1, s.jobNumber, r.jobNumber[0]);
  UnpackText<64>(s.remoteNameCount, s.remoteName, r.remoteName);
  UnpackText<10>(s.userIdCount, s.userId, r.userId);
  UnpackText<8>(s.nodeIdCount, s.nodeId, r.nodeId);
  r.origin = s.origin;
  r.replaceOption = s.replaceOption;
  UnpackText<5>(s.recordLengthCount, s.recordLength, r.recordLength);
  r.recordFormat = s.recordFormat;
  UnpackText<8>(s.terminalIdCount, s.terminalId, r.terminalId);
  r.spareFlag = s.spareFlag;
  r.carried222 = s.carried222;
  UnpackText<8>(s.spareTextCount, s.spareText, r.spareText);
  r.carried233 = s.carried233;
  r.carried235 = s.carried235;
  r.carried237 = s.carried237;
  r.carried238 = s.carried238;
  r.carried240 = s.carried240;
  r.feedbackCount = s.feedbackCount;
  r.carried244[0] = s.carried244;
  r.carried244[1] = s.carried246;
  r.carried244[2] = s.carried248;
  return r;
}

// The span's fixed extent makes the 256-byte length part of the type, so no length is checked
// here.
void EncodeSflRecord(const SendFileListRecord& record, std::span<std::uint8_t, SFL_RECORD_LENGTH> out) {
  codec::Encode(SFL_STORED_LAYOUT, PackSflRecord(record), out);
}

// Encoding the result again need not give the same bytes: a count beyond its width comes back as
// the width.
SendFileListRecord DecodeSflRecord(std::span<const std::uint8_t, SFL_RECORD_LENGTH> in) {
  SflStoredRecord stored;
  codec::Decode(SFL_STORED_LAYOUT, in, stored);
  return UnpackSflRecord(stored);
}

int CompareSflDateTime(const SflTime& a, const SflTime& b) {
  const int keyA[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.hundredths};
  const int keyB[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.hundredths};
  for (std::size_t i = 0; i < std::size(keyA); ++i)
    if (keyA[i] != keyB[i]) return keyA[i] < keyB[i] ? -1 : 1;
  return 0;
}

}  // namespace sfl
