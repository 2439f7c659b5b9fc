// The in-memory package list: see package_list.h.
#include "console/app/package_list.h"

#include <cstdint>
#include <new>
#include <string>

#include "catalogue/catalogue_ids.h"
#include "console/memory_blocks.h"
#include "console/messages.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "console/result_codes.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace console {
namespace {

constexpr const char* PACKAGE_PATTERN = "*.jcf";

// The result may be null, which LoadPackageList tests. Entries come from the block allocator and
// must go back through FreeEntry.
PackageRecord* NewEntry() { return NewBlockObject<PackageRecord>(); }

void FreeEntry(PackageRecord* entry) { FreeBlockObject(entry); }

}  // namespace

int CompareDisplayText(std::string_view a, std::string_view b) { return dos::CompareIgnoreCase(a, b); }

// Walks the links rather than the entries, so inserting before the first entry needs no special
// case. The display text must be built beforehand. With "A 1", "B 1" in the list, a new "b 1"
// stops at "B 1", where the comparison gives 0, and goes in between.
void InsertPackage(PackageRecord*& head, PackageRecord* entry) {
  PackageRecord** at = &head;
  const std::string_view text = codec::TextOf(entry->displayText);
  while (*at != nullptr && CompareDisplayText(codec::TextOf((*at)->displayText), text) < 0) at = &(*at)->next;
  entry->next = *at;
  *at = entry;
}

// Name "Editor" and version "2.1" give "Editor 2.1". This text is the sort key, so changing it on
// an entry already in the list can break the order.
void BuildDisplayText(PackageRecord& entry) {
  std::string text(codec::TextOf(entry.name));
  text += ' ';
  text += codec::TextOf(entry.version);
  codec::CopyText(entry.displayText, text);
}

// The file path and the link are not part of the record and stay untouched; LoadPackageList sets
// the path itself and InsertPackage the link.
void FillPackageEntry(PackageRecord& entry, const common::JobControlRecord& record) {
  entry.flags = record.flags;
  codec::CopyText(entry.name, codec::TextOf(record.packageName));
  codec::CopyText(entry.version, codec::TextOf(record.version));
  codec::CopyText(entry.contentsListName, codec::TextOf(record.contentsListPath));
  codec::CopyText(entry.scriptName, codec::TextOf(record.scriptPath));
  BuildDisplayText(entry);
}

common::JobControlRecord PackageFileRecord(const PackageRecord& entry, bool keepFlags) {
  common::JobControlRecord record;
  // Without keepFlags the file gets flags 0, whatever the entry holds. Fields not assigned here
  // keep the record's defaults.
  record.flags = keepFlags ? entry.flags : 0;
  codec::CopyText(record.packageName, codec::TextOf(entry.name));
  codec::CopyText(record.version, codec::TextOf(entry.version));
  codec::CopyText(record.contentsListPath, codec::TextOf(entry.contentsListName));
  codec::CopyText(record.scriptPath, codec::TextOf(entry.scriptName));
  return record;
}

PackageRecord* LoadPackageList(HWND owner) {
  PackageRecord* head = nullptr;
  const std::string_view packagesDir = codec::TextOf(g_console.packagesDir);
  std::string pattern;
  // Without a packages directory the list is simply empty, with no message.
  if (packagesDir.empty() || !JoinPath(packagesDir, PACKAGE_PATTERN, pattern)) return head;
  dos::TFindData find;
  for (dos::DosResult rc = dos::FindFirst(pattern, dos::ATTR_NORMAL, find); rc == dos::DOS_OK; rc = dos::FindNext(find)) {
    PackageRecord* entry = NewEntry();
    if (entry == nullptr) {
      ShowStringMessage(owner, RC_NO_MEMORY, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION);
      return head;
    }
    std::string path;
    common::JobControlRecord record;
    if (!JoinPath(packagesDir, codec::TextOf(find.name), path) || ReadJobControlFile(path, record) != RC_OK) {
      // The entry was allocated before the file was read and isn't linked yet, so it must be freed
      // here or it would leak.
      FreeEntry(entry);
      continue;
    }
    codec::CopyText(entry->packageFilePath, path);
    FillPackageEntry(*entry, record);
    InsertPackage(head, entry);
  }
  return head;
}

void FreePackageList(PackageRecord*& head) {
  while (head != nullptr) {
    // The link is read before its entry is freed. The caller's head ends as null, so a second call
    // does nothing.
    PackageRecord* next = head->next;
    FreeEntry(head);
    head = next;
  }
}

PackageRecord* NthPackage(PackageRecord* head, int n) {
  // A negative index, as a list box without a selection gives, yields no entry. Otherwise n = 2
  // follows two links to the third entry, and an index past the end runs into null.
  if (n < 0) return nullptr;
  while (head != nullptr && n-- > 0) head = head->next;
  return head;
}

}  // namespace console
