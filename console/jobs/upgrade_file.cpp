// UPGRD.DAT: the upgrade settings as the upgrade on each target server reads them, one key and
// its value per line, CR LF, in a fixed order.
//
// The file carries the administrator password (TPASS) because its reader needs it: the lines are
// put together in one fixed buffer on the stack, never in a growing string, and that buffer is
// wiped before the writer returns. The file is created new with owner-only permissions on the host
// (the DOS layer has no notion of them, so the process's file-creation mask is narrowed around the
// create), so no other account can read it even for a moment.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "console/jobs/upgrade_dialog.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"

namespace console {

const std::array<TimeZoneEntry, 15> TIME_ZONE_TABLE = {{
    {"NST - N. America, Newfoundland Time", "NST", "NDT", "3:30", "3600"},
    {"AST - N. America, Atlantic Time", "AST", "ADT", "4", "3600"},
    {"EST - N. America, Eastern Time", "EST", "EDT", "5", "3600"},
    {"CST - N. America, Central Time", "CST", "CDT", "6", "3600"},
    {"MST - N. America, Mountain Time", "MST", "MDT", "7", "3600"},
    {"PST - N. America, Pacific Time", "PST", "PDT", "8", "3600"},
    {"KST - N. America, Alaska Time", "KST", "KDT", "9", "3600"},
    {"HST - N. America, Hiawaii Time", "HST", "HDT", "10", "3600"},
    {"GMT - Europe, Greenwich Mean Time", "GMT", "BST", "0", "3600"},
    {"MET - Europe, Mid European Time", "MET", "MEST", "-1", "01:00:00 AHEAD"},
    {"IST - Indian Time", "IST", "", "-5:30", "0"},
    {"JST - Japan Time", "JST", "", "-9", "0"},
    // Named like the other two Australian zones' summer time.
    {"EST - Australian Eastern Time", "EST", "ESuT", "-10", "3600"},
    {"CST - Australian Central Time", "CST", "CSuT", "-9:30", "3600"},
    {"WST - Australian Western Time", "WST", "WSuT", "-8", "3600"},
}};

const std::array<const char*, 12> UPGRADE_MONTHS = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                                    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

const std::array<const char*, 38> UPGRADE_DAYS = {
    "SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "1",  "2",  "3",
    "4",      "5",      "6",       "7",         "8",        "9",      "10",       "11", "12", "13",
    "14",     "15",     "16",      "17",        "18",       "19",     "20",       "21", "22", "23",
    "24",     "25",     "26",      "27",        "28",       "29",     "30",       "31"};

const std::array<const char*, 24> UPGRADE_HOURS = {"1:00",  "2:00",  "3:00",  "4:00",  "5:00",  "6:00",
                                                   "7:00",  "8:00",  "9:00",  "10:00", "11:00", "12:00",
                                                   "13:00", "14:00", "15:00", "16:00", "17:00", "18:00",
                                                   "19:00", "20:00", "21:00", "22:00", "23:00", "24:00"};

namespace {

// Every line at its longest (the DN line with four 127-character names) fits with room to spare.
constexpr std::size_t FILE_ROOM = 2048;

template <std::size_t N>
const char* Entry(const std::array<const char*, N>& table, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[static_cast<std::size_t>(index)] : "";
}

// Appends pieces to a fixed buffer; once a piece does not fit, nothing more is taken.
class TLineBuffer {
 public:
  TLineBuffer(char* buffer, std::size_t room) : buffer_(buffer), room_(room) {}
  TLineBuffer& operator<<(std::string_view piece) {
    if (overflow_ || piece.size() > room_ - length_) {
      overflow_ = true;
      return *this;
    }
    std::memcpy(buffer_ + length_, piece.data(), piece.size());
    length_ += piece.size();
    return *this;
  }
  std::size_t Length() const { return overflow_ ? 0 : length_; }

 private:
  char* buffer_;
  std::size_t room_;
  std::size_t length_ = 0;
  bool overflow_ = false;
};

void AppendTime(TLineBuffer& out, std::string_view key, const UpgradeTimeEntry& time) {
  out << key << " '(" << Entry(UPGRADE_MONTHS, time.month) << " " << Entry(UPGRADE_DAYS, time.day) << " "
      << (time.first != 0 ? "FIRST" : "LAST") << " " << Entry(UPGRADE_HOURS, time.hour) << ":00)'\r\n";
}

std::size_t FormatUpgradeFile(const UpgradeInfo& info, char* buffer, std::size_t room) {
  TLineBuffer out(buffer, room);
  out << "TNAME " << codec::TextOf(info.treeName) << " " << (info.serverRole != 0 ? "1" : "0") << "\r\n";
  out << "TZONE " << codec::TextOf(info.standardAbbreviation) << codec::TextOf(info.offset) << codec::TextOf(info.daylightAbbreviation)
      << "\r\n";
  out << "DTOFFSET " << codec::TextOf(info.daylightOffset) << "\r\n";
  out << "DSTAT " << (info.daylightOff != 0 ? "OFF" : "ON") << "\r\n";
  out << "TTYPE " << (info.secondary != 0 ? "SECONDARY" : "SINGLE") << "\r\n";
  // A single reference server has no reference to name, whatever the greyed field still holds.
  out << "TADDR " << (info.secondary != 0 ? codec::TextOf(info.referenceAddress) : "") << "\r\n";
  out << "TPASS " << codec::TextOf(info.password) << "\r\n";
  AppendTime(out, "DSTART", info.start);
  AppendTime(out, "DEND", info.end);
  out << "TADMIN CN=ADMIN.O=" << codec::TextOf(info.organization) << "\r\n";
  // The directory context, most specific part first: the filled sub-organizations from the last.
  int deepest = 2;
  while (deepest >= 0 && info.subOrganization[deepest][0] == '\0') --deepest;
  out << "DN ";
  for (int sub = deepest; sub >= 0; --sub) out << "OU=" << codec::TextOf(info.subOrganization[sub]) << ".";
  out << "O=" << codec::TextOf(info.organization) << "\r\n";
  return out.Length();
}

// Creates the file new, born readable and writable by its owner only.
dos::DosResult CreateOwnerOnly(const std::string& path, dos::TDosFile& file) {
  const mode_t previous = ::umask(077);
  const dos::DosResult rc = dos::CreateFile(path, 0, dos::OPEN_WRITE | dos::SHARE_DENY_ALL, true, file);
  ::umask(previous);
  return rc;
}

}  // namespace

ConsoleResult WriteUpgradeFile(const UpgradeInfo& info, std::string_view jobDirectory, int& dosError) {
  dosError = 0;
  const std::string path = std::string(jobDirectory) + "\\UPGRD.DAT";
  dos::TDosFile file;
  if (dos::DosResult rc = CreateOwnerOnly(path, file); rc != dos::DOS_OK) {
    dosError = rc;
    return RC_OPEN_FAILED;
  }
  char text[FILE_ROOM];
  const std::size_t length = FormatUpgradeFile(info, text, sizeof text);
  std::size_t written = 0;
  dos::DosResult rc = length == 0 ? static_cast<dos::DosResult>(dos::DOSERR_WRITE_FAULT) : file.Write(text, length, written);
  ::explicit_bzero(text, sizeof text);
  if (rc == dos::DOS_OK && written != length) rc = dos::DOSERR_DISK_FULL;
  if (dos::DosResult closed = file.Close(); rc == dos::DOS_OK) rc = closed;
  if (rc != dos::DOS_OK) {
    // A part of the settings is no use to the upgrade; the password goes with it.
    dos::DeleteFile(path);
    dosError = rc;
    return RC_WRITE_FAILED;
  }
  return RC_OK;
}

}  // namespace console
