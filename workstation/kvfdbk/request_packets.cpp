// Builders of the DOS client's request packets.
#include "workstation/kvfdbk/request_packets.h"

#include <array>

#include "platform/codec/codec.h"
#include "workstation/kvfdbk/queue_job_forms.h"

namespace kvfdbk {
namespace {

// Appends fields as a 16-bit program lays them in memory.
class TPacketBuilder {
 public:
  // Returns the builder, as the other append methods do, so a packet reads as one chain in wire
  // order.
  TPacketBuilder& Byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  TPacketBuilder& Word(std::uint16_t value) {
    std::uint8_t b[2];
    codec::PutU16(b, value);
    return Bytes(b);
  }
  TPacketBuilder& Long(std::uint32_t value) {
    std::uint8_t b[4];
    codec::PutU32(b, value);
    return Bytes(b);
  }
  TPacketBuilder& Bytes(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A length byte and the name as given (not upper-cased).
  TPacketBuilder& Name(std::string_view name) {
    // The failure is only remembered, so the chain can run on; Finish and Raw then return an empty
    // packet. 255 characters still fit, while 256 would give a length byte of 0.
    if (name.size() > 0xFF) failed_ = true;
    Byte(static_cast<std::uint8_t>(name.size()));
    for (char c : name) bytes_.push_back(static_cast<std::uint8_t>(c));
    return *this;
  }
  // A function 23 (or 22) request: the big-endian length of what follows, then the sub-function.
  static TPacketBuilder Request(std::uint8_t subFunction) {
    TPacketBuilder builder;
    // The two zeros hold the place of the length, which is known only in Finish.
    builder.bytes_ = {0, 0, subFunction};
    return builder;
  }
  KrPacket Finish() {
    if (failed_) return {};
    // The length leaves out its own two bytes: a directory path request has four bytes in all and
    // stores 2.
    const std::size_t length = bytes_.size() - 2;
    bytes_[0] = static_cast<std::uint8_t>(length >> 8);
    bytes_[1] = static_cast<std::uint8_t>(length);
    // The bytes are moved out, so a builder gives one packet and is then spent.
    return std::move(bytes_);
  }
  // For packets without a length field; Finish would overwrite their first two bytes.
  KrPacket Raw() { return failed_ ? KrPacket{} : std::move(bytes_); }

 private:
  KrPacket bytes_;
  bool failed_ = false;
};

}  // namespace

KrPacket BuildServerInfoRequest() { return TPacketBuilder::Request(SUB_SERVER_INFO).Finish(); }

KrPacket BuildLookupObjectIdRequest(std::string_view objectName, std::uint16_t objectType) {
  // With a two-letter name the length is 1 + 2 + 1 + 2 = 6.
  return TPacketBuilder::Request(SUB_LOOKUP_OBJECT_ID).Word(objectType).Name(objectName).Finish();
}

KrPacket BuildReadPropertyRequest(std::string_view objectName, std::uint16_t objectType, std::uint8_t segment,
                                  std::string_view propertyName) {
  return TPacketBuilder::Request(SUB_READ_PROPERTY_SEGMENT)
      .Word(objectType)
      .Name(objectName)
      .Byte(segment)
      .Name(propertyName)
      .Finish();
}

KrPacket BuildCreateQueueJobRequest(std::uint16_t serverVersion, std::uint32_t queueId,
                                    std::span<const std::uint8_t, 270> record) {
  if (serverVersion >= QUEUE_JOB_RECORD_VERSION) {
    // The zero bytes sit between the queue ID and the record, so the length is 1 + 4 + 10 + 270 =
    // 285, stored as 0x01 and 0x1D.
    const std::array<std::uint8_t, CREATE_JOB_RESERVED> reserved{};
    return TPacketBuilder::Request(SUB_CREATE_JOB).Long(queueId).Bytes(reserved).Bytes(record).Finish();
  }
  std::array<std::uint8_t, OLD_QUEUE_JOB_SIZE> old{};
  ToOldQueueJobForm(record, old);
  return TPacketBuilder::Request(SUB_CREATE_JOB_OLD).Long(queueId).Bytes(old).Finish();
}

KrPacket BuildFinishQueueJobRequest(bool start, std::uint16_t serverVersion, std::uint32_t queueId,
                                    std::uint32_t jobNumber) {
  if (serverVersion >= QUEUE_JOB_RECORD_VERSION)
    return TPacketBuilder::Request(start ? SUB_START_JOB : SUB_ABORT_JOB).Long(queueId).Long(jobNumber).Finish();
  // Older servers take a 16-bit job number, so 0x00012345 is sent as 0x2345.
  return TPacketBuilder::Request(start ? SUB_START_JOB_OLD : SUB_ABORT_JOB_OLD)
      .Long(queueId)
      .Word(static_cast<std::uint16_t>(jobNumber))
      .Finish();
}

KrPacket BuildDirectoryPathRequest(std::uint8_t directoryHandle) {
  return TPacketBuilder::Request(SUB_DIRECTORY_PATH).Byte(directoryHandle).Finish();
}

KrPacket BuildCloseFileRequest(std::span<const std::uint8_t, 6> handle) {
  // Seven bytes with no length or sub-function, hence a bare builder and Raw.
  return TPacketBuilder().Byte(0).Bytes(handle).Raw();
}

}  // namespace kvfdbk
