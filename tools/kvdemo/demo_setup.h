// What kvdemo lays down on a distribution server and this workstation until the installer does it:
// the job queue with the console user in Q_USERS and Q_OPERATORS, the \KELVAN tree on the install
// volume SYS with DISTRIB.JAF and the six databases, and WIN.INI [kelvan] distsrvr. Also sample
// package files and distribution lists, written through the record codec.
//
// Invariants: everything goes through the layers (the server core, the DOS layer, the installer's
// database creation, the profile functions); a run on a server that was set up already changes
// nothing that exists (the job counter and the databases' rows stay); the drive letter borrowed to
// reach the server's volume is always given back; passwords are never stored in the clear.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kvdemo {

// Reads a password (upper-cased as the network's utilities sent them); false at end of input.
using TPasswordSource = std::function<bool(std::string& password)>;

// One line of what was made or found, for the caller to print.
using TReport = std::vector<std::string>;

// The set-up on `server`, which `kvnet server create` made. The console user is made when missing,
// with the password from `password`. False with `error` set when something could not be made.
bool SetUpDistributionServer(std::string_view server, std::string_view consoleUser, const TPasswordSource& password,
                             TReport& report, std::string& error);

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

// Both are written into SYS:\KELVAN\PACKAGES of the server, which the set-up made. `fileName`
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
