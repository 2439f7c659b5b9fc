// The console-wide state and the in-memory package entry, shared by the main window, the job
// builder, the submission and the editors. Every console path is built on consoleDrive and
// packagesDir; the texts are bounded by their fields' widths.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

namespace console {

struct ConsoleState {
  HINSTANCE instance = nullptr;
  HINSTANCE catalogueLibrary = nullptr;
  HWND mainWindow = nullptr;
  char distServerName[49] = {};
  char clientDbPath[129] = {};
  char serverDbPath[129] = {};
  char packagesDir[129] = {};
  char consoleDrive = 0;  // upper-case letter mapped to the install volume; 0 = none
  char installVolume[20] = {};
};

// The one console-wide block, zero at program start.
extern ConsoleState g_console;

// One package file of the packages directory, an entry of the main window's list (a zero-filled
// memory block each).
struct PackageRecord {
  PackageRecord* next = nullptr;
  std::uint16_t flags = 0;  // the distribution dialog sets or clears JOB_FLAG_PUSH here
  char name[49] = {};
  char version[6] = {};
  char packageFilePath[129] = {};  // packagesDir + "\" + the file's name
  char contentsListName[129] = {};
  char scriptName[129] = {};
  char displayText[55] = {};  // name + " " + version
};

}  // namespace console
