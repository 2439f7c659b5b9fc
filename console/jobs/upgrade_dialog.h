// The upgrade settings of a network-OS upgrade job: the record the settings dialog DLG_KRUPGD
// fills, the fixed tables it offers, and the writer of UPGRD.DAT, the file the upgrade on each
// target server reads.
//
// Invariants: every text of the record is NUL-terminated within its field; every index into a
// table is checked against the table before it is used (an index outside it reads as an empty
// text); the administrator password lives in the record only until UPGRD.DAT is written, and the
// file that carries it is readable by its owner alone.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/filter_edits.h"
#include "console/result_codes.h"
#include "platform/owl/owl.h"

namespace console {

inline constexpr std::size_t UPGRADE_TEXT_ROOM = 128;  // 127 characters and the NUL

struct UpgradeTimeEntry {  // the start or the end of daylight saving
  std::int16_t month = -1;  // index into UPGRADE_MONTHS, -1 none
  std::int16_t day = -1;    // index into UPGRADE_DAYS
  std::uint16_t first = 0;  // state of "First"
  std::uint16_t last = 0;   // state of "Last"
  std::int16_t hour = -1;   // index into UPGRADE_HOURS
};

struct UpgradeInfo {
  char sourcePath[UPGRADE_TEXT_ROOM] = {};  // without a trailing backslash once accepted
  char treeName[UPGRADE_TEXT_ROOM] = {};
  std::uint16_t serverRole = 0;  // 1 single reference server, 0 secondary server
  std::uint16_t reserved = 0;
  char organization[UPGRADE_TEXT_ROOM] = {};
  char subOrganization[3][UPGRADE_TEXT_ROOM] = {};
  char password[UPGRADE_TEXT_ROOM] = {};
  std::int16_t timeZone = -1;  // index into TIME_ZONE_TABLE
  std::uint16_t secondary = 0;
  char referenceAddress[9] = {};
  std::uint16_t daylightOff = 0;
  std::uint16_t daylightOn = 0;
  UpgradeTimeEntry start;
  UpgradeTimeEntry end;
  char standardAbbreviation[4] = {};
  char daylightAbbreviation[5] = {};
  char offset[16] = {};
  char daylightOffset[16] = {};
};

struct TimeZoneEntry {
  const char* description;
  const char* standardAbbreviation;
  const char* daylightAbbreviation;
  const char* offset;
  const char* daylightOffset;
};

extern const std::array<TimeZoneEntry, 15> TIME_ZONE_TABLE;
extern const std::array<const char*, 12> UPGRADE_MONTHS;
extern const std::array<const char*, 38> UPGRADE_DAYS;  // the weekdays, then "1" to "31"
extern const std::array<const char*, 24> UPGRADE_HOURS;

// Writes "<jobDirectory>\UPGRD.DAT", readable and writable by its owner only: RC_OK,
// RC_OPEN_FAILED (not created; dosError says why) or RC_WRITE_FAILED (the file is removed again).
// Shows nothing.
ConsoleResult WriteUpgradeFile(const UpgradeInfo& info, std::string_view jobDirectory, int& dosError);

class TUpgradeDialog : public owl::TDialog {
 public:
  static constexpr const char* RESOURCE_NAME = "DLG_KRUPGD";
  enum : int {
    ID_ADDRESS_LABEL = 1000,
    ID_FIRST_DAYLIGHT_LABEL = 1001,
    ID_LAST_DAYLIGHT_LABEL = 1008,
    ID_SOURCE_PATH = 2113,
    ID_TREE_NAME = 2120,
    ID_ORGANIZATION = 2121,
    ID_TIME_ZONE = 2122,
    ID_DAYLIGHT_NO = 2124,
    ID_DAYLIGHT_YES = 2125,
    ID_SUB_ORGANIZATION_1 = 2128,
    ID_SUB_ORGANIZATION_2 = 2129,
    ID_SUB_ORGANIZATION_3 = 2130,
    ID_SECONDARY = 2131,
    ID_ADDRESS = 2132,
    ID_PASSWORD = 2133,
    ID_START_MONTH = 2134,
    ID_START_DAY = 2135,
    ID_START_FIRST = 2136,
    ID_START_LAST = 2137,
    ID_START_HOUR = 2138,
    ID_END_MONTH = 2139,
    ID_END_DAY = 2140,
    ID_END_FIRST = 2141,
    ID_END_LAST = 2142,
    ID_END_HOUR = 2143,
    ID_SINGLE_REFERENCE = 2144,
    ID_HELP = 998,
  };
  static constexpr UINT HELP_CONTEXT_ID = 235;

  // `info` is filled from the controls at every OK; `shown` (or none: the defaults) is what the
  // dialog opens with.
  TUpgradeDialog(owl::TWindowsObject* parent, UpgradeInfo& info, const UpgradeInfo* shown = nullptr);

  void InitUpgradeDialog(owl::TMessage& msg);
  void AcceptUpgrade(owl::TMessage& msg);
  void ChooseSecondary(owl::TMessage& msg);
  void ChooseSingleReference(owl::TMessage& msg);
  void ChooseDaylightYes(owl::TMessage& msg);
  void ChooseDaylightNo(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TUpgradeDialog);

 private:
  struct TTimeControls {
    owl::TComboBox* month;
    owl::TComboBox* day;
    owl::TRadioButton* first;
    owl::TRadioButton* last;
    owl::TComboBox* hour;
  };
  void ShowValues(const UpgradeInfo& values);
  void ShowDefaults();
  void ReadFields();
  // The checks of OK, each failure shown; false when one failed.
  bool CheckFields();
  void EnableDaylightFields(bool enable);
  void EnableAddress(bool enable);

  UpgradeInfo& info_;
  const UpgradeInfo* shown_;
  TCharSetEdit* sourcePath_;
  TCharSetEdit* treeName_;
  TCharSetEdit* organization_;
  TCharSetEdit* subOrganization_[3];
  owl::TRadioButton* secondary_;
  owl::TRadioButton* singleReference_;
  TCharSetEdit* address_;
  owl::TEdit* password_;
  owl::TComboBox* timeZone_;
  owl::TRadioButton* daylightYes_;
  owl::TRadioButton* daylightNo_;
  TTimeControls start_;
  TTimeControls end_;
};

}  // namespace console
