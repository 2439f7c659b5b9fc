// The compressor: see lz_compress.h. Matches are found through hash chains of three-byte
// prefixes; they only reach back over bytes of the data itself, never into the blank fill.
#include "installer/image/lz_compress.h"

#include <cstdint>
#include <vector>

namespace installer {
namespace {

// Packs data into the SZDD form that LZExpand reads: a 14-byte header, then groups of a flag byte
// and up to eight items, each a literal byte or a two-byte reference to earlier data. One pass
// over the input takes the longest run found at each step. Bytes covered by a match are entered in
// the hash chains just as literals are, so later matches can begin inside it. Empty input gives
// the header alone.
constexpr unsigned char HEAD[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr std::size_t WINDOW = 4096;
constexpr std::size_t WINDOW_START = WINDOW - 16;  // where the expander writes the first byte
constexpr std::size_t MIN_MATCH = 3;
// The length is stored in four bits as length minus MIN_MATCH, so 3 + 15 is the longest.
constexpr std::size_t MAX_MATCH = 18;
constexpr std::size_t MAX_DISTANCE = WINDOW - 1;  // the byte is still in the window while copied
constexpr std::size_t HASH_BITS = 15;
constexpr int CHAIN_DEPTH = 128;

std::uint32_t Hash(const unsigned char* p) {
  return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << HASH_BITS) - 1);
}

}  // namespace

std::string CompressLz(std::string_view text, char lastChar) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::string out(reinterpret_cast<const char*>(HEAD), sizeof HEAD);
  out += 'A';
  out += lastChar;
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((size >> shift) & 0xFF);

  std::vector<std::int64_t> head(std::size_t{1} << HASH_BITS, -1);
  std::vector<std::int64_t> previous(size, -1);
  auto insert = [&](std::size_t at) {
    if (at + MIN_MATCH > size) return;
    const std::uint32_t h = Hash(data + at);
    previous[at] = head[h];
    head[h] = static_cast<std::int64_t>(at);
  };

  std::size_t flagAt = 0;
  int bit = 8;
  std::size_t i = 0;
  while (i < size) {
    if (bit == 8) {
      flagAt = out.size();
      out += '\0';
      bit = 0;
    }
    std::size_t bestLength = 0, bestAt = 0;
    if (i + MIN_MATCH <= size) {
      int depth = CHAIN_DEPTH;
      for (std::int64_t j = head[Hash(data + i)]; j >= 0 && depth-- > 0; j = previous[static_cast<std::size_t>(j)]) {
        const std::size_t at = static_cast<std::size_t>(j);
        // Chains run from the newest position to the oldest, so everything after this one is
        // farther away still.
        if (i - at > MAX_DISTANCE) break;
        std::size_t length = 0;
        while (length < MAX_MATCH && i + length < size && data[at + length] == data[i + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestAt = at;
          if (length == MAX_MATCH) break;
        }
      }
    }
    if (bestLength >= MIN_MATCH) {
      // References are window positions, not distances: bestAt 20 gives (4080 + 20) & 4095 = 4,
      // and with length 5 the two bytes are 04 and 02.
      const std::size_t position = (WINDOW_START + bestAt) & (WINDOW - 1);
      out += static_cast<char>(position & 0xFF);
      out += static_cast<char>(((position >> 4) & 0xF0) | (bestLength - MIN_MATCH));
      for (std::size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      // A set bit marks a literal; a match leaves its bit 0.
      out[flagAt] = static_cast<char>(static_cast<unsigned char>(out[flagAt]) | (1u << bit));
      out += static_cast<char>(data[i]);
      insert(i);
      ++i;
    }
    ++bit;
  }
  return out;
}

}  // namespace installer
