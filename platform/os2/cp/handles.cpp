// The handle table: standard handles 0-2, this layer's pipes from 0x4000 up, and the handles that
// other layers lend through their writers.
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/os2/cp/internal.h"

namespace os2::detail {
namespace {

// Hands out numbers for shared objects and routes reads, writes and closes by number. A write goes
// to the standard outputs, then to the table, then to the registered writers in turn until one
// claims the handle; a read knows only standard input and the table. One mutex guards the table
// and the writer list, and it is not held while data moves.
constexpr HFILE FIRST_HANDLE = 0x4000;  // clear of the handles other layers number from 5

struct THandles {
  std::mutex mutex;
  std::map<HFILE, std::shared_ptr<THandleObject>> open;
  HFILE next = FIRST_HANDLE;
  std::vector<HandleWriter> writers;
};

THandles& Handles() {
  static THandles handles;
  return handles;
}

}  // namespace

// The search starts after the last number given, so a closed handle's number is not reused at
// once.
HFILE AddHandle(std::shared_ptr<THandleObject> object) {
  THandles& h = Handles();
  std::lock_guard lock(h.mutex);
  while (h.open.contains(h.next) || h.next < FIRST_HANDLE) h.next = static_cast<HFILE>(h.next + 1);
  const HFILE handle = h.next;
  h.next = static_cast<HFILE>(h.next + 1);
  h.open[handle] = std::move(object);
  return handle;
}

// The caller gets its own share of the object, which therefore outlives a DosClose from another
// thread during a read or write.
std::shared_ptr<THandleObject> FindHandle(HFILE handle) {
  THandles& h = Handles();
  std::lock_guard lock(h.mutex);
  auto it = h.open.find(handle);
  return it == h.open.end() ? nullptr : it->second;
}

// Erasing may drop the last reference and run the object's destructor with this mutex held. A
// pipe's destructor then takes g_mutex, so the lock order is this mutex first, g_mutex second.
bool RemoveHandle(HFILE handle) {
  THandles& h = Handles();
  std::lock_guard lock(h.mutex);
  return h.open.erase(handle) != 0;
}

}  // namespace os2::detail

void os2::RegisterHandleWriter(HandleWriter writer) {
  auto& h = detail::Handles();
  std::lock_guard lock(h.mutex);
  // Registering the same writer twice has no effect.
  for (HandleWriter known : h.writers)
    if (known == writer) return;
  h.writers.push_back(writer);
}

USHORT DosWrite(HFILE handle, const void* buffer, USHORT count, PUSHORT written) {
  if (written == nullptr || (buffer == nullptr && count != 0)) return ERROR_INVALID_PARAMETER;
  *written = 0;
  if (handle == 1 || handle == 2) {
    const ssize_t done = ::write(handle, buffer, count);
    if (done < 0) return ERROR_ACCESS_DENIED;
    *written = static_cast<USHORT>(done);
    return NO_ERROR;
  }
  std::size_t done = 0;
  if (auto object = os2::detail::FindHandle(handle)) {
    const USHORT rc = object->Write(buffer, count, done);
    *written = static_cast<USHORT>(done);
    return rc;
  }
  std::vector<os2::HandleWriter> writers;
  {
    auto& h = os2::detail::Handles();
    std::lock_guard lock(h.mutex);
    // Working on a copy lets a writer block, or register another one, without holding up or
    // deadlocking the table.
    writers = h.writers;
  }
  for (os2::HandleWriter writer : writers) {
    USHORT rc = NO_ERROR;
    if (writer(handle, buffer, count, done, rc)) {
      *written = static_cast<USHORT>(done);
      return rc;
    }
  }
  return ERROR_INVALID_HANDLE;
}

USHORT DosRead(HFILE handle, void* buffer, USHORT count, PUSHORT read) {
  if (read == nullptr || (buffer == nullptr && count != 0)) return ERROR_INVALID_PARAMETER;
  *read = 0;
  if (handle == 0) {
    const ssize_t got = ::read(0, buffer, count);
    if (got < 0) return ERROR_ACCESS_DENIED;
    *read = static_cast<USHORT>(got);
    return NO_ERROR;
  }
  auto object = os2::detail::FindHandle(handle);
  if (!object) return ERROR_INVALID_HANDLE;
  std::size_t got = 0;
  const USHORT rc = object->Read(buffer, count, got);
  *read = static_cast<USHORT>(got);
  return rc;
}

// Only handles from AddHandle can be closed here; 0-2 and lent handles answer
// ERROR_INVALID_HANDLE.
USHORT DosClose(HFILE handle) { return os2::detail::RemoveHandle(handle) ? NO_ERROR : ERROR_INVALID_HANDLE; }
