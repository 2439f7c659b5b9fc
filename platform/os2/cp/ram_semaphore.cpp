// Fast-safe RAM semaphores inside shared segments, and the plain RAM semaphores (one ULONG).
//
// The low word of `sem` is a lock taken around every look at the structure, so two processes
// never both see it free. A holder is a 16-bit process id; a holder whose process is gone is
// replaced by the next requester, who is told ERROR_SEM_OWNER_DIED. Waiting for another process
// polls every millisecond of real time: the other process runs on its own.
#include <chrono>
#include <cstddef>
#include <thread>

#include "platform/os2/cp/internal.h"

namespace {

using os2::detail::CurrentPid;
using os2::detail::HostProcessOf;

class TStructureLock {
 public:
  explicit TStructureLock(PDOSFSRSEM semaphore)
      : word_(reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::byte*>(semaphore) + offsetof(DOSFSRSEM, sem))) {
    std::uint16_t expected = 0;
    while (!__atomic_compare_exchange_n(word_, &expected, std::uint16_t{1}, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED)) {
      expected = 0;
      std::this_thread::yield();
    }
  }
  ~TStructureLock() { __atomic_store_n(word_, std::uint16_t{0}, __ATOMIC_RELEASE); }
  TStructureLock(const TStructureLock&) = delete;
  TStructureLock& operator=(const TStructureLock&) = delete;

 private:
  std::uint16_t* word_;
};

void Take(PDOSFSRSEM semaphore, PID self) {
  semaphore->pid = self;
  semaphore->tid = 1;
  semaphore->cUsage = 1;
}

}  // namespace

USHORT DosFSRamSemRequest(PDOSFSRSEM semaphore, LONG timeout) {
  if (semaphore == nullptr || semaphore->cb != sizeof(DOSFSRSEM)) return ERROR_INVALID_PARAMETER;
  const PID self = CurrentPid();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
  for (;;) {
    {
      TStructureLock lock(semaphore);
      if (semaphore->pid == 0) {
        Take(semaphore, self);
        return NO_ERROR;
      }
      if (semaphore->pid == self) {
        if (semaphore->cUsage == 0xFFFF) return ERROR_TOO_MANY_SEM_REQUESTS;
        ++semaphore->cUsage;
        return NO_ERROR;
      }
      if (HostProcessOf(semaphore->pid) == 0) {
        Take(semaphore, self);
        return ERROR_SEM_OWNER_DIED;
      }
    }
    if (timeout == SEM_IMMEDIATE_RETURN || (timeout > 0 && std::chrono::steady_clock::now() >= deadline))
      return ERROR_SEM_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

USHORT DosFSRamSemClear(PDOSFSRSEM semaphore) {
  if (semaphore == nullptr || semaphore->cb != sizeof(DOSFSRSEM)) return ERROR_INVALID_PARAMETER;
  TStructureLock lock(semaphore);
  if (semaphore->pid != CurrentPid() || semaphore->cUsage == 0) return ERROR_NOT_OWNER;
  if (--semaphore->cUsage == 0) {
    semaphore->pid = 0;
    semaphore->tid = 0;
  }
  return NO_ERROR;
}

namespace {

std::uint32_t* Word(HSEM semaphore) { return static_cast<std::uint32_t*>(semaphore); }

// Polls until the test holds, for timeout milliseconds (0: once, -1: for ever).
template <typename Test>
USHORT PollUntil(LONG timeout, Test test) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
  for (;;) {
    if (test()) return NO_ERROR;
    if (timeout == SEM_IMMEDIATE_RETURN || (timeout > 0 && std::chrono::steady_clock::now() >= deadline))
      return ERROR_SEM_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

USHORT DosSemSet(HSEM semaphore) {
  if (semaphore == nullptr) return ERROR_INVALID_PARAMETER;
  __atomic_store_n(Word(semaphore), std::uint32_t{1}, __ATOMIC_RELEASE);
  return NO_ERROR;
}

USHORT DosSemClear(HSEM semaphore) {
  if (semaphore == nullptr) return ERROR_INVALID_PARAMETER;
  __atomic_store_n(Word(semaphore), std::uint32_t{0}, __ATOMIC_RELEASE);
  return NO_ERROR;
}

USHORT DosSemWait(HSEM semaphore, LONG timeout) {
  if (semaphore == nullptr) return ERROR_INVALID_PARAMETER;
  return PollUntil(timeout, [&] { return __atomic_load_n(Word(semaphore), __ATOMIC_ACQUIRE) == 0; });
}

USHORT DosSemRequest(HSEM semaphore, LONG timeout) {
  if (semaphore == nullptr) return ERROR_INVALID_PARAMETER;
  const std::uint32_t self = CurrentPid();
  bool ownerDied = false;
  const USHORT rc = PollUntil(timeout, [&] {
    std::uint32_t expected = __atomic_load_n(Word(semaphore), __ATOMIC_ACQUIRE);
    if (expected == self) return true;
    if (expected != 0 && HostProcessOf(static_cast<PID>(expected)) != 0) return false;
    if (!__atomic_compare_exchange_n(Word(semaphore), &expected, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
      return false;
    ownerDied = expected != 0;
    return true;
  });
  return rc == NO_ERROR && ownerDied ? USHORT{ERROR_SEM_OWNER_DIED} : rc;
}
