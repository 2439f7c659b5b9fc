// kvdemo's sample files on a distribution server the installer installed: package files with their
// scripts and contents lists, and distribution lists with their client lists, all written through
// the record codec into SYS:\KELVAN\PACKAGES.
//
// Invariants: everything goes through the layers (the server core, the DOS layer, the console's
// record files); the drive letter borrowed to reach the server's volume is always given back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvdemo {

// One line of what was made or found, for the caller to print.
using TReport = std::vector<std::string>;

// A sample package in the server's packages directory, as the next free "KRnnnn.JCF". A script it
// names that is missing is made empty beside it. A contents list it names that is missing is made
// with one entry per name of contentsFiles, each a small text file made in the package's own
// folder "KRnnnn" (an existing contents list is kept as it is, with whatever it names).
struct TPackageFixture {
  std::string name;
  std::string version;
  std::string scriptName;        // bare name in the packages directory, or empty
  std::string contentsListName;  // bare name in the packages directory, or empty
  std::uint16_t flags = 0;
  std::vector<std::string> contentsFiles;  // 8.3 names; only with a contents list
};

// One server of a sample distribution list, with the clients of its client list (none: no list).
struct TListServerFixture {
  std::string server;
  std::vector<std::string> clients;
};

// Both are written into SYS:\KELVAN\PACKAGES of the server, which the installer made. `fileName`
// gets the package file's name ("KR0000.JCF").
bool WritePackageFixture(std::string_view server, const TPackageFixture& package, std::string& fileName,
                         std::string& error);
// Whether the server's packages directory holds a package file already.
bool HasPackageFiles(std::string_view server, bool& has, std::string& error);

// "<list>.SDF" with one ServerEntry per server; a server with clients gets a new client list
// "CDnnnnnn.CDF" whose base name the entry holds.
bool WriteDistListFixture(std::string_view server, std::string_view listName,
                          const std::vector<TListServerFixture>& servers, std::string& error);

}  // namespace kvdemo
