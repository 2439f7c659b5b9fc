// The main window's in-memory package list: one PackageRecord per package file (*.JCF) of the
// packages directory, each in a zero-filled memory block, singly linked.
//
// Invariants: the list is sorted by display text without regard to case (ASCII letters compared
// as upper case), and an entry whose display text equals an existing one goes before it, so the
// package list box shows the entries in list order and a selection index is a list position.
// Every text of an entry is bounded by its field.
#pragma once

#include <string_view>

#include "common/job_records.h"
#include "console/console_state.h"
#include "platform/win/windows.h"

namespace console {

// Reads every package file of g_console.packagesDir into a sorted list. A file that cannot be
// read is left out; an entry that cannot be allocated shows message 39 and ends the load with the
// list built so far.
PackageRecord* LoadPackageList(HWND owner);
// Frees every entry and empties the list.
void FreePackageList(PackageRecord*& head);
// The n-th entry (from 0), or nullptr.
PackageRecord* NthPackage(PackageRecord* head, int n);

// Orders display texts as the list does: <0, 0 or >0.
int CompareDisplayText(std::string_view a, std::string_view b);
// Puts the entry in its sorted place.
void InsertPackage(PackageRecord*& head, PackageRecord* entry);

// The entry's name, version, flags and file names from a package file's record; its display text
// from name and version.
void FillPackageEntry(PackageRecord& entry, const common::JobControlRecord& record);
void BuildDisplayText(PackageRecord& entry);
// The package file's record of an entry: flags, name, version, contents list and script name.
common::JobControlRecord PackageFileRecord(const PackageRecord& entry, bool keepFlags);

}  // namespace console
