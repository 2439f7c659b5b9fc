// How kvdemo reaches a distribution server: the server opened by name, and a drive letter lent to
// this process for its install volume SYS so that the DOS layer's paths reach the files there.
//
// Invariants: the lent letter is one no mapping held, and it is given back when the object goes,
// whatever happened meanwhile; nothing else of the workstation's mappings is touched.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/netos/server/server.h"

namespace kvdemo {

// False with `error` telling how to make the server when there is none of that name.
bool OpenServer(std::string_view name, std::unique_ptr<netos::TServer>& server, std::string& error);

class TBorrowedDrive {
 public:
  TBorrowedDrive() = default;
  TBorrowedDrive(const TBorrowedDrive&) = delete;
  TBorrowedDrive& operator=(const TBorrowedDrive&) = delete;
  ~TBorrowedDrive();

  // Maps the server's SYS volume on the highest free letter from Z down to F.
  bool Map(netos::TServer& server, std::string& error);
  char Letter() const { return letter_; }
  // "Z:" + a path on the volume ("\KELVAN\JOBS").
  std::string Path(std::string_view onVolume) const;

 private:
  char letter_ = 0;
};

// Whether a file or directory is at that DOS path.
bool Exists(const std::string& path);

}  // namespace kvdemo
