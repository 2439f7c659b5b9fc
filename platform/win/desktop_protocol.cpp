// The desktop's frame encoding and socket naming, shared by the programs and the server.
#include "platform/win/desktop_protocol.h"

#include <sys/un.h>

#include <cstdio>
#include <cstring>

#include "platform/codec/codec.h"

namespace win::desktop {

namespace {

// The sum is 58 bytes: type at 4, sequence number at 6, the five numbers from 10 to 49, the text
// lengths at 50 and 54. The offsets below depend on this order, so both functions must change
// together.
constexpr std::size_t HEADER = 4 + 2 + 4 + 5 * 8 + 4 + 4;  // length, type, seq, numbers, text lengths

void PutU64(std::uint8_t* p, std::uint64_t v) {
  codec::PutU32(p, static_cast<std::uint32_t>(v));
  codec::PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint64_t GetU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(codec::GetU32(p)) | (static_cast<std::uint64_t>(codec::GetU32(p + 4)) << 32);
}

}  // namespace

// The length field leaves out its own four bytes: texts of 2 and 1 bytes make a frame of 61 bytes
// whose length field says 57.
std::string EncodeFrame(const TFrame& frame) {
  std::string out(HEADER + frame.text.size() + frame.text2.size(), '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(out.data());
  codec::PutU32(p, static_cast<std::uint32_t>(out.size() - 4));
  codec::PutU16(p + 4, static_cast<std::uint16_t>(frame.type));
  codec::PutU32(p + 6, frame.seq);
  const std::uint64_t numbers[5] = {frame.a, frame.b, frame.c, frame.d, frame.e};
  for (int i = 0; i < 5; ++i) PutU64(p + 10 + 8 * i, numbers[i]);
  codec::PutU32(p + 50, static_cast<std::uint32_t>(frame.text.size()));
  codec::PutU32(p + 54, static_cast<std::uint32_t>(frame.text2.size()));
  std::memcpy(out.data() + HEADER, frame.text.data(), frame.text.size());
  std::memcpy(out.data() + HEADER + frame.text.size(), frame.text2.data(), frame.text2.size());
  return out;
}

// An incomplete frame leaves the buffer as it is, so the caller appends more bytes and calls
// again. The type is not checked here.
std::optional<TFrame> DecodeFrame(std::string& buffer, bool& bad) {
  bad = false;
  if (buffer.size() < 4) return std::nullopt;
  const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.data());
  std::size_t length = codec::GetU32(p);
  // This is tested before waiting for the rest, so an impossible length fails at once. The
  // smallest valid length is 54, a frame with two empty texts.
  if (length + 4 < HEADER || length > MAX_FRAME) {
    bad = true;
    return std::nullopt;
  }
  if (buffer.size() < length + 4) return std::nullopt;
  TFrame frame;
  frame.type = static_cast<FrameType>(codec::GetU16(p + 4));
  frame.seq = codec::GetU32(p + 6);
  std::uint64_t* numbers[5] = {&frame.a, &frame.b, &frame.c, &frame.d, &frame.e};
  for (int i = 0; i < 5; ++i) *numbers[i] = GetU64(p + 10 + 8 * i);
  std::size_t n1 = codec::GetU32(p + 50);
  std::size_t n2 = codec::GetU32(p + 54);
  // Bounding each text by the length first keeps the sum small enough not to wrap.
  if (n1 > length || n2 > length || HEADER + n1 + n2 != length + 4) {
    bad = true;
    return std::nullopt;
  }
  frame.text.assign(buffer, HEADER, n1);
  frame.text2.assign(buffer, HEADER + n1, n2);
  // The erase comes last because p points into the buffer and both texts are copied out of it.
  buffer.erase(0, length + 4);
  return frame;
}

std::string SocketNameFor(const std::string& workstationRoot) {
  std::string path = workstationRoot + "/desktop/socket";
  // Strictly less leaves room for the closing zero byte. With the 108 bytes of Linux, a root of up
  // to 92 characters keeps its path.
  if (path.size() < sizeof(sockaddr_un{}.sun_path)) return path;
  // FNV-1a of the root: the same long root always gives the same name.
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : workstationRoot) hash = (hash ^ c) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof name, "kvdesktop-%016llx", static_cast<unsigned long long>(hash));
  // The leading zero byte marks an abstract name, which has no file on disk.
  return std::string(1, '\0') + name;
}

std::string LockFileFor(const std::string& workstationRoot) { return workstationRoot + "/desktop/lock"; }
std::string MemoryFolderFor(const std::string& workstationRoot) { return workstationRoot + "/desktop/memory"; }

}  // namespace win::desktop
