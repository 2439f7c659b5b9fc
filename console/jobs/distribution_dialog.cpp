// The distribution dialog DLG_DISTRIB: date, time and method of a distribution (see submission.h).
//
// The dialog starts from the current local time by the layers' clock; it changes the caller's
// package entry and time structure only on OK.
#include <cstdlib>
#include <string>

#include "console/jobs/submission.h"
#include "common/job_records.h"
#include "platform/dos/ascii.h"
#include "platform/dos/clock.h"
#include "platform/format/format.h"
#include "platform/win/win.h"

namespace console {
namespace {

constexpr const char* HELP_FILE = "KVCHELP.HLP";
constexpr int LABEL = -1;
constexpr const char* MONTH_NAMES[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

void RegisterDistributionTemplate() {
  if (win::FindDialogTemplate(TDistributionDialog::RESOURCE_NAME) != nullptr) return;
  using D = TDistributionDialog;
  constexpr DWORD DROP_LIST = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
  constexpr DWORD NUMBER = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  win::DialogTemplate dialog;
  dialog.resourceName = D::RESOURCE_NAME;
  dialog.caption = "Package Distribution";
  dialog.x = 40;
  dialog.y = 30;
  dialog.cx = 230;
  dialog.cy = 150;
  dialog.controls = {
      {LABEL, "STATIC", "Package:", SS_LEFT, 6, 6, 50, 10},
      {D::ID_PACKAGE, "STATIC", "", SS_LEFT | SS_NOPREFIX, 60, 6, 164, 10},
      {LABEL, "STATIC", "Distribution List:", SS_LEFT, 6, 18, 54, 10},
      {D::ID_LIST, "STATIC", "", SS_LEFT | SS_NOPREFIX, 60, 18, 164, 10},
      {LABEL, "BUTTON", "Date", BS_GROUPBOX, 6, 32, 150, 34},
      {D::ID_MONTH, "COMBOBOX", "", DROP_LIST | WS_GROUP, 12, 44, 60, 80},
      {D::ID_DAY, "COMBOBOX", "", DROP_LIST, 76, 44, 30, 80},
      {D::ID_YEAR, "COMBOBOX", "", DROP_LIST, 110, 44, 40, 40},
      {LABEL, "BUTTON", "Time", BS_GROUPBOX, 6, 70, 150, 30},
      {D::ID_HOUR, "EDIT", "", NUMBER | WS_GROUP, 12, 82, 20, 12},
      {LABEL, "STATIC", ":", SS_CENTER, 34, 84, 6, 10},
      {D::ID_MINUTE, "EDIT", "", NUMBER, 42, 82, 20, 12},
      {LABEL, "BUTTON", "Method", BS_GROUPBOX, 6, 104, 150, 40},
      {D::ID_PULL, "BUTTON", "Pull", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 12, 116, 60, 10},
      {D::ID_PUSH, "BUTTON", "Push", BS_AUTORADIOBUTTON, 12, 128, 60, 10},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 172, 36, 50, 14},
      {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 172, 56, 50, 14},
      {D::ID_HELP, "BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP, 172, 76, 50, 14},
  };
  win::RegisterDialogTemplate(dialog);
}

const char* Registered(const char* name) {
  RegisterDistributionTemplate();
  return name;
}

int MonthIndexOf(std::string_view text) {
  for (int month = 0; month < 12; ++month) {
    if (dos::EqualsIgnoreCase(MONTH_NAMES[month], text)) return month;
  }
  return -1;
}

}  // namespace

int DaysInMonth(int month, int year) {
  switch (month) {
    case 1: return year % 4 == 0 ? 29 : 28;
    case 3: case 5: case 8: case 10: return 30;
    default: return 31;
  }
}

std::tm CurrentLocalTime() {
  return dos::LocalTime(dos::NowSeconds());
}

DEFINE_RESPONSE_TABLE(TDistributionDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitDistributionDialog),
  EV_CHILD(IDOK, AcceptDistribution),
  EV_CHILD(TDistributionDialog::ID_MONTH, UpdateDayList),
  EV_CHILD(TDistributionDialog::ID_HELP, Help),
END_RESPONSE_TABLE;

TDistributionDialog::TDistributionDialog(owl::TWindowsObject* parent, PackageRecord& package, std::string_view listName,
                                         std::tm& time)
    : owl::TDialog(parent, Registered(RESOURCE_NAME)),
      package_(package),
      time_(time),
      packageText_(new owl::TStatic(this, ID_PACKAGE, 49)),
      listText_(new owl::TStatic(this, ID_LIST, 49)),
      monthList_(new owl::TComboBox(this, ID_MONTH, 10)),
      dayList_(new owl::TComboBox(this, ID_DAY, 3)),
      yearList_(new owl::TComboBox(this, ID_YEAR, 5)),
      hourEdit_(new TNumberEdit(this, ID_HOUR, 3, 23)),
      minuteEdit_(new TNumberEdit(this, ID_MINUTE, 3, 59)),
      pull_(new owl::TRadioButton(this, ID_PULL)),
      push_(new owl::TRadioButton(this, ID_PUSH)) {
  codec::CopyText(listName_, listName);
}

void TDistributionDialog::InitDistributionDialog(owl::TMessage& msg) {
  owl::TDialog::WMInitDialog(msg);
  packageText_->SetText(package_.displayText);
  listText_->SetText(listName_);
  pull_->Check();

  const std::tm now = CurrentLocalTime();
  for (const char* name : MONTH_NAMES) monthList_->AddString(name);
  monthList_->SetSelIndex(now.tm_mon);
  hourEdit_->SetText(format::Format("%2.2d", {now.tm_hour}).c_str());
  minuteEdit_->SetText(format::Format("%2.2d", {now.tm_min}).c_str());
  FillDayList(now.tm_mon, now.tm_year, now.tm_mday);

  for (int year = now.tm_year; year <= now.tm_year + 1; ++year)
    yearList_->AddString(format::Format("%d%2.2d", {19 + year / 100, year % 100}).c_str());
  yearList_->SetSelIndex(0);
}

void TDistributionDialog::FillDayList(int month, int year, int selectDay) {
  dayList_->ClearList();
  const int days = DaysInMonth(month, year);
  for (int day = 1; day <= days; ++day) dayList_->AddString(format::Format("%2d", {day}).c_str());
  dayList_->SetSelIndex((selectDay >= 1 && selectDay <= days ? selectDay : 1) - 1);
}

// The number a list's selected text shows; 0 for none.
int TDistributionDialog::SelectedNumber(owl::TListBox* list) const {
  char text[8] = {};
  int index = list->GetSelIndex();
  if (index < 0 || list->GetString(text, sizeof text, index) < 0) return 0;
  return std::atoi(text);
}

void TDistributionDialog::UpdateDayList(owl::TMessage& msg) {
  if (msg.NotifyCode() != CBN_SELCHANGE) return;
  const int month = monthList_->GetSelIndex();
  if (month < 0) return;
  const int year = SelectedNumber(yearList_) - 1900;
  FillDayList(month, year, SelectedNumber(dayList_));
}

void TDistributionDialog::AcceptDistribution(owl::TMessage&) {
  if (push_->GetCheck() == BST_CHECKED)
    package_.flags |= common::JOB_FLAG_PUSH;
  else
    package_.flags &= static_cast<std::uint16_t>(~common::JOB_FLAG_PUSH);

  std::tm time = CurrentLocalTime();
  char text[8] = {};
  minuteEdit_->GetText(text, sizeof text);
  time.tm_min = std::min(std::atoi(text), 59);
  hourEdit_->GetText(text, sizeof text);
  time.tm_hour = std::min(std::atoi(text), 23);
  const int day = SelectedNumber(dayList_);
  time.tm_mday = day > 30 ? 31 : day;
  char monthText[16] = {};
  monthList_->GetText(monthText, sizeof monthText);
  if (int month = MonthIndexOf(monthText); month >= 0) time.tm_mon = month;
  const int year = SelectedNumber(yearList_) - 1900;
  if (std::abs(year - time.tm_year) <= 1) time.tm_year = year;

  time_ = time;
  CloseWindow(IDOK);
}

void TDistributionDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_CONTEXT_ID); }

}  // namespace console
