// What the files of the control program share: its folders in the workstation, the process
// table, the handle table.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os2/cp/doscalls.h"

namespace os2::detail {

// "<workstation>/os2/<name>", created on first use.
std::filesystem::path Folder(std::string_view name);

// The host process behind a 16-bit process id, 0 when no live process has it.
pid_t HostProcessOf(PID pid);
// This process's 16-bit id.
PID CurrentPid();

// An open object behind a handle of this layer.
struct THandleObject {
  virtual ~THandleObject() = default;
  virtual USHORT Write(const void* buffer, std::size_t count, std::size_t& written) = 0;
  virtual USHORT Read(void* buffer, std::size_t count, std::size_t& read) = 0;
};
HFILE AddHandle(std::shared_ptr<THandleObject> object);
std::shared_ptr<THandleObject> FindHandle(HFILE handle);
bool RemoveHandle(HFILE handle);

}  // namespace os2::detail
