// Mode flags, selectors and real-mode interrupts over the workstation's shared real-mode memory.
//
// Invariants: the memory file is created at its full size once and only ever mapped shared, so
// every program sees the same bytes; selectors are this program's own (a table local to the
// process, as the LDT was per virtual machine); a selector's bytes never reach past its limit or
// the memory's end.
#include "platform/win/kernel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace {

// The program's own data selector never enters the Selectors() table, where numbers start at
// FIRST_SELECTOR. AllocSelector therefore tests for it by value, while the set calls treat it as
// unknown and FreeSelector hands it back.
constexpr UINT DATA_SELECTOR = 0x0AB7;
// A limit is the last offset that can be reached, so 0xFFFF covers 65536 bytes.
constexpr DWORD DATA_LIMIT = 0xFFFF;
// AllocSelector steps by 8 from here, which keeps the low three bits set as in 0x1007. With 256
// entries the highest number is 0x17FF.
constexpr UINT FIRST_SELECTOR = 0x1007;
constexpr std::size_t MAX_SELECTORS = 256;

constexpr std::uint8_t HANDLER_TAG[4] = {'K', 'V', 'R', 'H'};
constexpr std::size_t HANDLER_HEAD = 8;  // tag, signature, row count
constexpr std::size_t HANDLER_ROW = 8;
// A full block takes 8 + 8 * 8 = 72 bytes. Writer and reader both require all 72 to fit in the
// memory, however many rows are in use.
constexpr std::size_t MAX_HANDLER_ROWS = 8;

struct TSelectorEntry {
  DWORD base = 0;
  DWORD limit = 0;
};

std::map<UINT, TSelectorEntry>& Selectors() {
  static std::map<UINT, TSelectorEntry> selectors;
  return selectors;
}

// Opens or creates the memory file and maps it. An error from create_directories is not tested,
// because open then fails and gives the same empty result.
std::span<std::uint8_t> MapMemory() {
  std::filesystem::path folder = dos::WorkstationRoot() / "memory";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::string file = (folder / "conventional.mem").string();
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  struct stat info {};
  // Only a file that is too short is extended, so memory other programs already use keeps its
  // contents. The added bytes are zero, which makes every vector in a new file 0:0, meaning no
  // handler.
  if (fstat(fd, &info) != 0 ||
      (static_cast<std::size_t>(info.st_size) < win::REAL_MODE_MEMORY_BYTES &&
       ftruncate(fd, static_cast<off_t>(win::REAL_MODE_MEMORY_BYTES)) != 0)) {
    close(fd);
    return {};
  }
  void* at = mmap(nullptr, win::REAL_MODE_MEMORY_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (at == MAP_FAILED) return {};
  return {static_cast<std::uint8_t*>(at), win::REAL_MODE_MEMORY_BYTES};
}

// A vector takes four bytes, the offset word first and then the segment: interrupt 31h lies at
// 0xC4. A BYTE index cannot leave the 0x400-byte table, but the caller must have checked that the
// memory is mapped.
void ReadVector(std::span<std::uint8_t> memory, BYTE interrupt, WORD& segment, WORD& offset) {
  offset = codec::GetU16(memory.data() + interrupt * 4);
  segment = codec::GetU16(memory.data() + interrupt * 4 + 2);
}

void WriteVector(std::span<std::uint8_t> memory, BYTE interrupt, WORD segment, WORD offset) {
  codec::PutU16(memory.data() + interrupt * 4, offset);
  codec::PutU16(memory.data() + interrupt * 4 + 2, segment);
}

void ReflectToRealMode(std::span<std::uint8_t> memory, BYTE interrupt, RealModeRegisters& registers) {
  WORD segment = 0, offset = 0;
  ReadVector(memory, interrupt, segment, offset);
  if (segment == 0 && offset == 0) return;
  DWORD at = win::RealModeLinear(segment, offset);
  // FFFF:FFFF gives linear 0x10FFEF, beyond the 1 MiB, so a vector read from shared memory must
  // pass this test before its block is touched.
  if (at + HANDLER_HEAD + MAX_HANDLER_ROWS * HANDLER_ROW > memory.size()) return;
  const std::uint8_t* block = memory.data() + at;
  if (std::memcmp(block, HANDLER_TAG, 4) != 0 || codec::GetU16(block + 4) != registers.ax) return;
  // The count comes from shared memory, so it is capped to stay within the 72 bytes checked above.
  std::size_t rows = std::min<std::size_t>(codec::GetU16(block + 6), MAX_HANDLER_ROWS);
  for (std::size_t i = 0; i < rows; ++i) {
    const std::uint8_t* row = block + HANDLER_HEAD + i * HANDLER_ROW;
    // The first row with this BX wins. When no row matches, the registers keep their values, and
    // AX is not changed in either case.
    if (codec::GetU16(row) != registers.bx) continue;
    registers.bx = codec::GetU16(row + 2);
    registers.cx = codec::GetU16(row + 4);
    registers.dx = codec::GetU16(row + 6);
    return;
  }
}

}  // namespace

namespace win {

// Keeps each successful mapping under its root path, so later calls return the same span. A
// failure is not remembered, and the next call tries again.
std::span<std::uint8_t> RealModeMemory() {
  // One mapping per workstation folder: tests move KV_WORKSTATION between cases.
  static std::map<std::filesystem::path, std::span<std::uint8_t>> mappings;
  std::filesystem::path root = dos::WorkstationRoot();
  auto it = mappings.find(root);
  if (it != mappings.end()) return it->second;
  std::span<std::uint8_t> bytes = MapMemory();
  if (!bytes.empty()) mappings.emplace(root, bytes);
  return bytes;
}

bool InstallResidentHandler(BYTE interrupt, WORD segment, WORD offset, WORD signature,
                            const std::vector<TResidentAnswer>& answers) {
  std::span<std::uint8_t> memory = RealModeMemory();
  DWORD at = RealModeLinear(segment, offset);
  // Addresses below 0x400 are refused because the block would overwrite the vector table.
  if (memory.empty() || answers.size() > MAX_HANDLER_ROWS || at < 0x400 ||
      at + HANDLER_HEAD + MAX_HANDLER_ROWS * HANDLER_ROW > memory.size())
    return false;
  std::uint8_t* block = memory.data() + at;
  // Clearing all eight rows first leaves no answers from an earlier, longer block.
  std::memset(block, 0, HANDLER_HEAD + MAX_HANDLER_ROWS * HANDLER_ROW);
  std::memcpy(block, HANDLER_TAG, 4);
  codec::PutU16(block + 4, signature);
  codec::PutU16(block + 6, static_cast<std::uint16_t>(answers.size()));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    std::uint8_t* row = block + HANDLER_HEAD + i * HANDLER_ROW;
    codec::PutU16(row, answers[i].bx);
    codec::PutU16(row + 2, answers[i].bxOut);
    codec::PutU16(row + 4, answers[i].cxOut);
    codec::PutU16(row + 6, answers[i].dxOut);
  }
  // The vector is written last, so it points at the new block only once that block is complete.
  WriteVector(memory, interrupt, segment, offset);
  return true;
}

void RemoveResidentHandler(BYTE interrupt) {
  std::span<std::uint8_t> memory = RealModeMemory();
  if (memory.empty()) return;
  WORD segment = 0, offset = 0;
  ReadVector(memory, interrupt, segment, offset);
  DWORD at = RealModeLinear(segment, offset);
  // Memory without the tag is not a handler block and is left alone; the vector is cleared in
  // either case. Zeroing the head is enough, since the rows are not read without a tag.
  if ((segment != 0 || offset != 0) && at + HANDLER_HEAD <= memory.size() &&
      std::memcmp(memory.data() + at, HANDLER_TAG, 4) == 0)
    std::memset(memory.data() + at, 0, HANDLER_HEAD);
  WriteVector(memory, interrupt, 0, 0);
}

}  // namespace win

DWORD GetWinFlags() {
  const char* mode = std::getenv("KV_WIN_MODE");
  if (mode != nullptr && dos::EqualsIgnoreCase(mode, "standard")) return WF_PMODE | WF_CPU286 | WF_STANDARD;
  return WF_PMODE | WF_CPU386 | WF_ENHANCED;
}

UINT GetDataSelector() { return DATA_SELECTOR; }

UINT AllocSelector(UINT selector) {
  TSelectorEntry copy{0, DATA_LIMIT};
  if (selector != DATA_SELECTOR) {
    auto it = Selectors().find(selector);
    if (it == Selectors().end()) return 0;
    copy = it->second;
  }
  if (Selectors().size() >= MAX_SELECTORS) return 0;
  // Takes the lowest free number, so a freed selector is handed out again. With 0x1007 and 0x100F
  // in use the result is 0x1017.
  UINT next = FIRST_SELECTOR;
  while (Selectors().count(next) != 0) next += 8;
  Selectors()[next] = copy;
  return next;
}

UINT FreeSelector(UINT selector) { return Selectors().erase(selector) != 0 ? 0 : selector; }

// Any base is accepted here; SelectorBytes checks the resulting range at each use.
UINT SetSelectorBase(UINT selector, DWORD base) {
  auto it = Selectors().find(selector);
  if (it == Selectors().end()) return 0;
  it->second.base = base;
  return selector;
}

UINT SetSelectorLimit(UINT selector, DWORD limit) {
  auto it = Selectors().find(selector);
  if (it == Selectors().end()) return 0;
  it->second.limit = limit;
  return selector;
}

// Zero stands for an unknown selector as well as for a base of 0, which is what a copy of the data
// selector starts with.
DWORD GetSelectorBase(UINT selector) {
  auto it = Selectors().find(selector);
  return it == Selectors().end() ? 0 : it->second.base;
}

DWORD GetSelectorLimit(UINT selector) {
  auto it = Selectors().find(selector);
  return it == Selectors().end() ? 0 : it->second.limit;
}

std::span<std::uint8_t> SelectorBytes(UINT selector, UINT offset, std::size_t bytes) {
  auto it = Selectors().find(selector);
  // Zero bytes must be refused before the limit test, which subtracts 1.
  if (it == Selectors().end() || bytes == 0) return {};
  const TSelectorEntry& entry = it->second;
  // With limit 0xFFFF, two bytes at offset 0xFFFE end exactly on the limit and pass, while three
  // do not. The sum is made in 64 bits so that it cannot wrap.
  if (static_cast<std::uint64_t>(offset) + bytes - 1 > entry.limit) return {};
  std::span<std::uint8_t> memory = win::RealModeMemory();
  std::uint64_t start = static_cast<std::uint64_t>(entry.base) + offset;
  // The limit says nothing about where the base lies, so the end is also tested against the memory
  // itself.
  if (memory.empty() || start + bytes > memory.size()) return {};
  return memory.subspan(static_cast<std::size_t>(start), bytes);
}

void Int86(BYTE interrupt, RealModeRegisters& registers) {
  std::span<std::uint8_t> memory = win::RealModeMemory();
  if (memory.empty()) return;
  // Interrupt 31h is answered here without looking at its own vector. An AX other than 0200h or
  // 0201h changes nothing.
  if (interrupt == 0x31) {
    BYTE which = static_cast<BYTE>(registers.bx & 0xFF);
    if (registers.ax == 0x0200) {
      ReadVector(memory, which, registers.cx, registers.dx);
    } else if (registers.ax == 0x0201) {
      WriteVector(memory, which, registers.cx, registers.dx);
    }
    return;
  }
  ReflectToRealMode(memory, interrupt, registers);
}
