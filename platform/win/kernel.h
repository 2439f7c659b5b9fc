// The kernel services of 386 enhanced mode that reach below the window layer: the mode flags,
// selectors over the workstation's real-mode memory, and real-mode software interrupts.
//
// The workstation's first megabyte is one file of real shared memory ("<workstation>/memory/
// conventional.mem", mapped by every program), so a resident program's data is seen by every
// Windows program at once. Its interrupt vector table lies at linear 0. Resident handlers are
// data, not code: a program that goes resident writes a handler block at its vector (a tag, the
// signature it answers in AX and a table of answers by BX), and a real-mode interrupt reads its
// answer from there. A selector addresses [base, base + limit] of that memory and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/win/windows.h"

inline constexpr DWORD WF_PMODE = 0x0001;
inline constexpr DWORD WF_CPU286 = 0x0002;
inline constexpr DWORD WF_CPU386 = 0x0004;
inline constexpr DWORD WF_STANDARD = 0x0010;
inline constexpr DWORD WF_ENHANCED = 0x0020;

// The mode Windows runs in: 386 enhanced unless KV_WIN_MODE is "standard".
DWORD GetWinFlags();

// The program's own data segment, the selector that AllocSelector copies.
UINT GetDataSelector();
// A new selector with the base and limit of the one given (0 when none is left or it is unknown).
UINT AllocSelector(UINT selector);
UINT FreeSelector(UINT selector);  // 0 on success, the selector when it was not allocated
UINT SetSelectorBase(UINT selector, DWORD base);    // the selector, or 0 when unknown
UINT SetSelectorLimit(UINT selector, DWORD limit);  // the selector, or 0 when unknown
DWORD GetSelectorBase(UINT selector);
DWORD GetSelectorLimit(UINT selector);
// What a far pointer selector:offset reaches, bytes long; empty when the range passes the
// selector's limit or lies outside the real-mode memory (as a general-protection fault would).
std::span<std::uint8_t> SelectorBytes(UINT selector, UINT offset, std::size_t bytes);

// The registers of a software interrupt (the word registers the programs use).
struct RealModeRegisters {
  WORD ax = 0, bx = 0, cx = 0, dx = 0;
};

// Issues a software interrupt. 31h serves the DPMI real-mode vector calls (AX 0200h get, 0201h
// set; BL the interrupt, CX:DX the vector). Any other number is reflected to real mode: a vector
// of 0:0, or one without a handler block, or a signature other than AX leaves the registers as
// they were; else the row for BX sets BX, CX and DX.
void Int86(BYTE interrupt, RealModeRegisters& registers);

namespace win {

// The linear address of segment:offset.
constexpr DWORD RealModeLinear(WORD segment, WORD offset) { return static_cast<DWORD>(segment) * 16 + offset; }

// The workstation's real-mode memory (1 MiB), mapped on first use; empty when it cannot be.
std::span<std::uint8_t> RealModeMemory();
constexpr std::size_t REAL_MODE_MEMORY_BYTES = 0x100000;

// What a resident program leaves at its vector.
struct TResidentAnswer {
  WORD bx = 0;  // the function asked for
  WORD bxOut = 0, cxOut = 0, dxOut = 0;
};
// Writes the handler block at segment:offset and points the vector there. False when the
// memory cannot be had or the answers do not fit.
bool InstallResidentHandler(BYTE interrupt, WORD segment, WORD offset, WORD signature,
                            const std::vector<TResidentAnswer>& answers);
// Clears the vector and the block it pointed at.
void RemoveResidentHandler(BYTE interrupt);

}  // namespace win
