// The upgrade settings dialog DLG_KRUPGD and the job builder's entry to it: see upgrade_dialog.h
// and upgrade.h.
//
// OK reads every field, runs every check (each failure shows its own box) and closes only when
// none failed and a time zone is chosen. The edits refuse characters outside their sets as they are
// typed; text that arrives otherwise (pasted, set) is checked again on OK.
#include "console/jobs/upgrade_dialog.h"

#include <cstring>
#include <string>

#include "console/jobs/upgrade.h"
#include "console/messages.h"
#include "catalogue/catalogue_ids.h"
#include "platform/codec/codec.h"
#include "platform/win/win.h"

namespace console {
namespace {

// Runs the modal dialog that collects the upgrade settings and turns a confirmed one into
// UPGRD.DAT. One UpgradeInfo record on the entry function's stack carries the data: the dialog
// holds a reference to it, and an OK copies the controls into it, checks it and adds the texts of
// the chosen time zone. The entry function then hands the source path to its caller, writes the
// record and wipes it. The dialog template has to be registered before the dialog object is built,
// and the lists have to be filled before a selection is set.
constexpr const char* HELP_FILE = "KVCHELP.HLP";
constexpr const char* ERROR_CAPTION = "Error";
constexpr int LABEL = -1;
constexpr int TEXT_LIMIT = 127;
constexpr int ADDRESS_LIMIT = 8;
// Limit for the four organization names added together, counted without separators: 100 + 80 + 62
// = 242 passes, one character more fails.
constexpr std::size_t MAX_CONTEXT_NAMES = 242;
// Zero-based position in TIME_ZONE_TABLE, so reordering that table changes which zone is
// preselected.
constexpr int DEFAULT_TIME_ZONE = 4;

constexpr const char* LETTERS_AND_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// There is no space and no forward slash in this set, so a path holding either is refused. The
// edits get a pointer into this string and the next one; both live as long as the program, so the
// pointer stays valid for any dialog.
const std::string SOURCE_PATH_CHARS = std::string(".:\\_-$!~#%^[]") + LETTERS_AND_DIGITS;
const std::string NAME_CHARS = std::string("_") + LETTERS_AND_DIGITS;
constexpr const char* ADDRESS_CHARS = "0123456789ABCDEFabcdef";

// Adds the template at run time under RESOURCE_NAME. The lookup at the top makes repeated calls
// harmless: the second and later dialogs find the template and return at once.
void RegisterUpgradeTemplate() {
  if (win::FindDialogTemplate(TUpgradeDialog::RESOURCE_NAME) != nullptr) return;
  using D = TUpgradeDialog;
  constexpr DWORD EDIT = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;
  // Without CBS_SORT the lists keep the order in which strings are added. The selection index is
  // used directly as an index into TIME_ZONE_TABLE and stored as the month, day and hour, so a
  // sorted list would record wrong values.
  constexpr DWORD DROP_LIST = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP;
  // WS_GROUP starts a new radio group and the plain RADIO style continues it. Windows clears only
  // the other automatic radio buttons of the same group, so each pair must be one FIRST_RADIO
  // followed by one RADIO, with the next WS_GROUP control ending it. Moving rows of the table can
  // join two pairs into one.
  constexpr DWORD FIRST_RADIO = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP;
  constexpr DWORD RADIO = BS_AUTORADIOBUTTON;
  win::DialogTemplate dialog;
  dialog.resourceName = D::RESOURCE_NAME;
  dialog.caption = "Kelvaro Upgrade Information";
  dialog.x = 20;
  dialog.y = 10;
  dialog.cx = 320;
  dialog.cy = 262;
  dialog.controls = {
      {LABEL, "STATIC", "Kelvaro Source Path:", SS_LEFT, 6, 8, 110, 10},
      {D::ID_SOURCE_PATH, "EDIT", "", EDIT, 120, 6, 194, 12},
      {LABEL, "STATIC", "Directory Tree Name:", SS_LEFT, 6, 24, 110, 10},
      {D::ID_TREE_NAME, "EDIT", "", EDIT, 120, 22, 194, 12},
      {LABEL, "STATIC", "Company or Organization:", SS_LEFT, 6, 40, 110, 10},
      {D::ID_ORGANIZATION, "EDIT", "", EDIT, 120, 38, 194, 12},
      {LABEL, "STATIC", "Sub-Organization 1 (Optional):", SS_LEFT, 6, 56, 110, 10},
      {D::ID_SUB_ORGANIZATION_1, "EDIT", "", EDIT, 120, 54, 194, 12},
      {LABEL, "STATIC", "Sub-Organization 2 (Optional):", SS_LEFT, 6, 72, 110, 10},
      {D::ID_SUB_ORGANIZATION_2, "EDIT", "", EDIT, 120, 70, 194, 12},
      {LABEL, "STATIC", "Sub-Organization 3 (Optional):", SS_LEFT, 6, 88, 110, 10},
      {D::ID_SUB_ORGANIZATION_3, "EDIT", "", EDIT, 120, 86, 194, 12},
      {D::ID_SECONDARY, "BUTTON", "Secondary Server", FIRST_RADIO, 6, 104, 110, 10},
      {D::ID_SINGLE_REFERENCE, "BUTTON", "Single Reference Server", RADIO, 6, 116, 110, 10},
      {D::ID_ADDRESS_LABEL, "STATIC", "Single Ref Server Address:", SS_LEFT, 120, 106, 100, 10},
      {D::ID_ADDRESS, "EDIT", "", EDIT, 224, 104, 60, 12},
      {LABEL, "STATIC", "Admin Password:", SS_LEFT, 6, 134, 110, 10},
      {D::ID_PASSWORD, "EDIT", "", EDIT | ES_PASSWORD, 120, 132, 194, 12},
      {LABEL, "STATIC", "Time Zone:", SS_LEFT, 6, 150, 110, 10},
      {D::ID_TIME_ZONE, "COMBOBOX", "", DROP_LIST, 120, 148, 194, 120},
      {LABEL, "STATIC", "Daylight savings time?", SS_LEFT, 6, 166, 110, 10},
      {D::ID_DAYLIGHT_YES, "BUTTON", "Yes", FIRST_RADIO, 120, 166, 40, 10},
      {D::ID_DAYLIGHT_NO, "BUTTON", "No", RADIO, 164, 166, 40, 10},
      {1001, "STATIC", "Start Time:", SS_LEFT, 6, 194, 50, 10},
      {1002, "STATIC", "Month", SS_LEFT, 60, 180, 60, 10},
      {1003, "STATIC", "Day", SS_LEFT, 124, 180, 60, 10},
      {1004, "STATIC", "Hour (24 hour)", SS_LEFT, 188, 180, 60, 10},
      {D::ID_START_MONTH, "COMBOBOX", "", DROP_LIST, 60, 192, 60, 100},
      {D::ID_START_DAY, "COMBOBOX", "", DROP_LIST, 124, 192, 60, 100},
      {D::ID_START_HOUR, "COMBOBOX", "", DROP_LIST, 188, 192, 60, 100},
      {D::ID_START_FIRST, "BUTTON", "First", FIRST_RADIO, 252, 188, 30, 10},
      {D::ID_START_LAST, "BUTTON", "Last", RADIO, 284, 188, 30, 10},
      {1005, "STATIC", "End Time:", SS_LEFT, 6, 222, 50, 10},
      {1006, "STATIC", "Month", SS_LEFT, 60, 208, 60, 10},
      {1007, "STATIC", "Day", SS_LEFT, 124, 208, 60, 10},
      {1008, "STATIC", "Hour (24 hour)", SS_LEFT, 188, 208, 60, 10},
      {D::ID_END_MONTH, "COMBOBOX", "", DROP_LIST, 60, 220, 60, 100},
      {D::ID_END_DAY, "COMBOBOX", "", DROP_LIST, 124, 220, 60, 100},
      {D::ID_END_HOUR, "COMBOBOX", "", DROP_LIST, 188, 220, 60, 100},
      {D::ID_END_FIRST, "BUTTON", "First", FIRST_RADIO, 252, 216, 30, 10},
      {D::ID_END_LAST, "BUTTON", "Last", RADIO, 284, 216, 30, 10},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 70, 242, 50, 14},
      {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 135, 242, 50, 14},
      {D::ID_HELP, "BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP, 200, 242, 50, 14},
  };
  win::RegisterDialogTemplate(dialog);
}

// Lets the constructor register the template while it is still working out the argument for its
// base class, which is the last moment before the base receives the name.
const char* Registered(const char* name) {
  RegisterUpgradeTemplate();
  return name;
}

void ShowError(HWND window, const char* text) { MessageBox(window, text, ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION); }

// Clears the whole slot first, so a shorter text leaves nothing of an earlier, longer one behind
// its NUL when OK is pressed again. The size comes from the array type, so the read is bounded by
// the field and a bare pointer does not compile.
template <std::size_t W>
void ReadText(owl::TStatic* edit, char (&field)[W]) {
  std::memset(field, 0, W);
  edit->GetText(field, static_cast<int>(W));
}

bool Checked(const owl::TRadioButton* radio) { return radio->GetCheck() == BST_CHECKED; }

// The selection as the record keeps it: -1 for none.
std::int16_t SelectionOf(const owl::TComboBox* list) { return static_cast<std::int16_t>(list->GetSelIndex()); }

template <std::size_t N>
void Fill(owl::TComboBox* list, const std::array<const char*, N>& texts) {
  for (const char* text : texts) list->AddString(text);
}

// An empty text passes, because it has no character outside the set; required fields need their
// own check for emptiness.
bool OnlyFrom(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

// IDCANCEL has no entry, so Cancel is left to the base dialog and never reaches the checks.
DEFINE_RESPONSE_TABLE(TUpgradeDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitUpgradeDialog),
  EV_CHILD(IDOK, AcceptUpgrade),
  EV_CHILD(TUpgradeDialog::ID_SECONDARY, ChooseSecondary),
  EV_CHILD(TUpgradeDialog::ID_SINGLE_REFERENCE, ChooseSingleReference),
  EV_CHILD(TUpgradeDialog::ID_DAYLIGHT_YES, ChooseDaylightYes),
  EV_CHILD(TUpgradeDialog::ID_DAYLIGHT_NO, ChooseDaylightNo),
  EV_CHILD(TUpgradeDialog::ID_HELP, Help),
END_RESPONSE_TABLE;

// Only stores references and creates the control objects; the Windows controls do not exist yet,
// so no text or selection can be set here. Each object registers with this dialog as its parent,
// which deletes it, so the destructor must not. The braces of start_ and end_ fill their struct by
// position, with the hour list after the two buttons; swapping two lists would still compile. The
// password edit gets one more than TEXT_LIMIT because OWL counts the NUL in that length.
TUpgradeDialog::TUpgradeDialog(owl::TWindowsObject* parent, UpgradeInfo& info, const UpgradeInfo* shown)
    : owl::TDialog(parent, Registered(RESOURCE_NAME)),
      info_(info),
      shown_(shown),
      sourcePath_(new TCharSetEdit(this, ID_SOURCE_PATH, TEXT_LIMIT, SOURCE_PATH_CHARS.c_str())),
      treeName_(new TCharSetEdit(this, ID_TREE_NAME, TEXT_LIMIT, NAME_CHARS.c_str())),
      organization_(new TCharSetEdit(this, ID_ORGANIZATION, TEXT_LIMIT, NAME_CHARS.c_str())),
      subOrganization_{new TCharSetEdit(this, ID_SUB_ORGANIZATION_1, TEXT_LIMIT, NAME_CHARS.c_str()),
                       new TCharSetEdit(this, ID_SUB_ORGANIZATION_2, TEXT_LIMIT, NAME_CHARS.c_str()),
                       new TCharSetEdit(this, ID_SUB_ORGANIZATION_3, TEXT_LIMIT, NAME_CHARS.c_str())},
      secondary_(new owl::TRadioButton(this, ID_SECONDARY)),
      singleReference_(new owl::TRadioButton(this, ID_SINGLE_REFERENCE)),
      address_(new TCharSetEdit(this, ID_ADDRESS, ADDRESS_LIMIT, ADDRESS_CHARS)),
      password_(new owl::TEdit(this, ID_PASSWORD, TEXT_LIMIT + 1)),
      timeZone_(new owl::TComboBox(this, ID_TIME_ZONE, 0)),
      daylightYes_(new owl::TRadioButton(this, ID_DAYLIGHT_YES)),
      daylightNo_(new owl::TRadioButton(this, ID_DAYLIGHT_NO)),
      start_{new owl::TComboBox(this, ID_START_MONTH, 0), new owl::TComboBox(this, ID_START_DAY, 0),
             new owl::TRadioButton(this, ID_START_FIRST), new owl::TRadioButton(this, ID_START_LAST),
             new owl::TComboBox(this, ID_START_HOUR, 0)},
      end_{new owl::TComboBox(this, ID_END_MONTH, 0), new owl::TComboBox(this, ID_END_DAY, 0),
           new owl::TRadioButton(this, ID_END_FIRST), new owl::TRadioButton(this, ID_END_LAST),
           new owl::TComboBox(this, ID_END_HOUR, 0)} {}

// The base call comes first because it connects the control objects to their windows; after it the
// lists are filled, since a selection cannot be set in an empty list.
void TUpgradeDialog::InitUpgradeDialog(owl::TMessage& msg) {
  owl::TDialog::WMInitDialog(msg);
  for (const TimeZoneEntry& zone : TIME_ZONE_TABLE) timeZone_->AddString(zone.description);
  for (const TTimeControls* time : {&start_, &end_}) {
    Fill(time->month, UPGRADE_MONTHS);
    Fill(time->day, UPGRADE_DAYS);
    Fill(time->hour, UPGRADE_HOURS);
  }
  if (shown_ != nullptr)
    ShowValues(*shown_);
  else
    ShowDefaults();
  // Setting a radio button from code sends no click, so the Choose handlers have not run and the
  // enabled state is matched to the buttons here. The template creates the fields enabled, so only
  // the disabling case needs work.
  if (!Checked(secondary_)) EnableAddress(false);
  if (!Checked(daylightYes_)) EnableDaylightFields(false);
}

void TUpgradeDialog::ShowDefaults() {
  timeZone_->SetSelIndex(DEFAULT_TIME_ZONE);
  for (const TTimeControls* time : {&start_, &end_}) {
    time->month->SetSelIndex(0);
    time->day->SetSelIndex(0);
    time->hour->SetSelIndex(0);
    time->first->Check();
  }
  secondary_->Check();
  daylightYes_->Check();
}

// The reverse of ReadFields. A stored selection of -1 clears the list again, so "none" survives a
// round trip. Each radio pair is set from one flag of the record: daylightOff, for instance,
// decides both daylight buttons and daylightOn is not consulted.
void TUpgradeDialog::ShowValues(const UpgradeInfo& values) {
  sourcePath_->SetText(values.sourcePath);
  treeName_->SetText(values.treeName);
  organization_->SetText(values.organization);
  for (int sub = 0; sub < 3; ++sub) subOrganization_[sub]->SetText(values.subOrganization[sub]);
  address_->SetText(values.referenceAddress);
  password_->SetText(values.password);
  timeZone_->SetSelIndex(values.timeZone);
  (values.secondary != 0 ? secondary_ : singleReference_)->Check();
  (values.daylightOff != 0 ? daylightNo_ : daylightYes_)->Check();
  const std::pair<const TTimeControls*, const UpgradeTimeEntry*> times[] = {{&start_, &values.start},
                                                                           {&end_, &values.end}};
  for (const auto& [controls, time] : times) {
    controls->month->SetSelIndex(time->month);
    controls->day->SetSelIndex(time->day);
    controls->hour->SetSelIndex(time->hour);
    (time->first != 0 ? controls->first : controls->last)->Check();
  }
}

// Disabling leaves the text in place. ReadFields still stores it and its characters are still
// checked on OK, but it is required only for a secondary server.
void TUpgradeDialog::EnableAddress(bool enable) {
  EnableWindow(GetDlgItem(HWindow, ID_ADDRESS), enable);
  EnableWindow(GetDlgItem(HWindow, ID_ADDRESS_LABEL), enable);
}

// Walks two id ranges, so the ids of the start and end controls, radio buttons included, and those
// of their labels must stay consecutive; a control numbered outside the ranges would not follow
// the Yes/No choice. Disabled lists keep their selections, which are still read and checked on OK.
void TUpgradeDialog::EnableDaylightFields(bool enable) {
  for (int id = ID_START_MONTH; id <= ID_END_HOUR; ++id) EnableWindow(GetDlgItem(HWindow, id), enable);
  for (int id = ID_FIRST_DAYLIGHT_LABEL; id <= ID_LAST_DAYLIGHT_LABEL; ++id) EnableWindow(GetDlgItem(HWindow, id), enable);
}

void TUpgradeDialog::ChooseSecondary(owl::TMessage&) { EnableAddress(true); }
void TUpgradeDialog::ChooseSingleReference(owl::TMessage&) { EnableAddress(false); }
void TUpgradeDialog::ChooseDaylightYes(owl::TMessage&) { EnableDaylightFields(true); }
void TUpgradeDialog::ChooseDaylightNo(owl::TMessage&) { EnableDaylightFields(false); }

// Overwrites the record from the controls whatever their enabled state, and must run before
// CheckFields, which looks only at the record. A failed check may therefore leave refused values
// in it until the next OK replaces them.
void TUpgradeDialog::ReadFields() {
  ReadText(sourcePath_, info_.sourcePath);
  ReadText(treeName_, info_.treeName);
  ReadText(organization_, info_.organization);
  for (int sub = 0; sub < 3; ++sub) ReadText(subOrganization_[sub], info_.subOrganization[sub]);
  ReadText(password_, info_.password);
  ReadText(address_, info_.referenceAddress);
  info_.timeZone = SelectionOf(timeZone_);
  info_.secondary = Checked(secondary_) ? 1 : 0;
  // Derived from the line above: secondary gives 0, single reference server gives 1. The two
  // fields must stay opposites.
  info_.serverRole = info_.secondary != 0 ? 0 : 1;
  info_.daylightOff = Checked(daylightNo_) ? 1 : 0;
  info_.daylightOn = Checked(daylightYes_) ? 1 : 0;
  const std::pair<const TTimeControls*, UpgradeTimeEntry*> times[] = {{&start_, &info_.start}, {&end_, &info_.end}};
  for (const auto& [controls, time] : times) {
    time->month = SelectionOf(controls->month);
    time->day = SelectionOf(controls->day);
    time->hour = SelectionOf(controls->hour);
    time->first = Checked(controls->first) ? 1 : 0;
    time->last = Checked(controls->last) ? 1 : 0;
  }
}

// Works on the record and also edits it, by trimming the source path. It does not stop at the
// first failure, so one OK can show several boxes; the time zone is left to AcceptUpgrade.
bool TUpgradeDialog::CheckFields() {
  bool passed = true;
  auto fail = [&](const char* text) {
    ShowError(HWindow, text);
    passed = false;
  };
  auto empty = [](const char* text) { return text[0] == '\0'; };

  if (info_.secondary != 0 && empty(info_.referenceAddress))
    fail("Secondary servers require the Single Reference Server Address.");
  if (empty(info_.sourcePath)) fail("The Kelvaro Source Path is required.");
  // Drops one trailing backslash from the record, not from the edit: "D:\IMAGE\" becomes
  // "D:\IMAGE". The length test keeps the index from going below zero for an empty path.
  if (std::size_t length = std::strlen(info_.sourcePath); length > 0 && info_.sourcePath[length - 1] == '\\')
    info_.sourcePath[length - 1] = '\0';
  std::size_t names = std::strlen(info_.organization);
  for (const auto& sub : info_.subOrganization) names += std::strlen(sub);
  if (names > MAX_CONTEXT_NAMES) fail("The Company and Sub-Organization names combined has exceeded max length of 242!");
  if (empty(info_.treeName) || empty(info_.organization)) fail("The Company Name and Directory Tree Name are required.");
  // Together the two tests allow no gap. With only the third name filled in, this one fails and
  // the next does not, since the second name is empty; with only the second filled in, just the
  // next one fails.
  if (!empty(info_.subOrganization[2]) && empty(info_.subOrganization[1]))
    fail("The second Sub-Organization must be filled in before the third");
  if (!empty(info_.subOrganization[1]) && empty(info_.subOrganization[0]))
    fail("The first Sub-Organization must be filled in before the second!");
  // All or none: a list left without a selection while another has one cannot be written.
  const std::int16_t parts[] = {info_.start.month, info_.start.day, info_.start.hour,
                                info_.end.month,   info_.end.day,   info_.end.hour};
  // Index 0 is a real choice, so the test is for 0 or more. Six times -1 gives any = false and
  // passes; six choices give all = true and pass; a month of 0 with five times -1 gives any =
  // true, all = false and fails.
  bool any = false, all = true;
  for (std::int16_t part : parts) {
    any |= part >= 0;
    all &= part >= 0;
  }
  if (any && !all) fail("Either pick all or none of the Daylight Savings time components!");

  // Typing is filtered; text put in otherwise is held to the same characters here.
  struct TFieldChars {
    const char* text;
    std::string_view allowed;
    const char* message;
  };
  // The views point into the record, so the source path is tested after its trimming. The password
  // has no row and is taken with whatever characters it holds.
  const TFieldChars fields[] = {
      {info_.sourcePath, SOURCE_PATH_CHARS, "The Kelvaro Source Path holds a character that is not allowed."},
      {info_.treeName, NAME_CHARS, "The Directory Tree Name holds a character that is not allowed."},
      {info_.organization, NAME_CHARS, "The Company or Organization name holds a character that is not allowed."},
      {info_.subOrganization[0], NAME_CHARS, "Sub-Organization 1 holds a character that is not allowed."},
      {info_.subOrganization[1], NAME_CHARS, "Sub-Organization 2 holds a character that is not allowed."},
      {info_.subOrganization[2], NAME_CHARS, "Sub-Organization 3 holds a character that is not allowed."},
      {info_.referenceAddress, ADDRESS_CHARS, "The Single Reference Server Address holds a character that is not allowed."},
  };
  for (const TFieldChars& field : fields)
    if (!OnlyFrom(field.text, field.allowed)) fail(field.message);
  return passed;
}

void TUpgradeDialog::AcceptUpgrade(owl::TMessage&) {
  ReadFields();
  if (!CheckFields()) return;
  // Must come before the table is indexed: a selection of -1 cast to an unsigned size would be a
  // huge index. It is reached only once the other checks have passed, so its box never appears
  // together with theirs.
  if (info_.timeZone < 0 || static_cast<std::size_t>(info_.timeZone) >= TIME_ZONE_TABLE.size()) {
    ShowError(HWindow, "You need to pick a Time Zone!");
    return;
  }
  const TimeZoneEntry& zone = TIME_ZONE_TABLE[static_cast<std::size_t>(info_.timeZone)];
  // The record carries the zone's texts besides its index, and they are copied only on this path,
  // just before the dialog closes.
  codec::CopyText(info_.standardAbbreviation, zone.standardAbbreviation);
  codec::CopyText(info_.daylightAbbreviation, zone.daylightAbbreviation);
  codec::CopyText(info_.offset, zone.offset);
  codec::CopyText(info_.daylightOffset, zone.daylightOffset);
  // The only place in these handlers that ends the dialog; the earlier returns leave it open with
  // the administrator's entries untouched.
  CloseWindow(IDOK);
}

void TUpgradeDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_CONTEXT_ID); }

// ---- the job builder's entry -----------------------------------------------------------------

int GetUpgradeInformation(HWND parent, std::string_view jobDirectory, std::span<char> sourcePath) {
  constexpr UINT ERROR_STYLE = MB_OK | MB_ICONEXCLAMATION;
  // Must outlive the dialog, which writes through a reference to it. It holds the administrator's
  // password after an OK, so the function has a single return, behind the wipe; a new early return
  // would have to wipe it as well.
  UpgradeInfo info;
  auto* dialog = new TUpgradeDialog(owl::TWindowsObject::FromHandle(parent), info);
  int result = owl::EXEC_FAILED;
  // Ownership differs between the branches: OWL's ExecDialog deletes the dialog itself, while a
  // direct Execute does not, so only the second branch deletes. A shared delete after both would
  // free it twice.
  if (owl::TApplication* application = owl::TApplication::Current(); application != nullptr) {
    result = application->ExecDialog(dialog);
  } else {
    // A nonzero Status means the object was not built properly, so it is not executed and counts
    // as a dialog that could not be made.
    result = dialog->Status == 0 ? dialog->Execute() : owl::EXEC_FAILED;
    delete dialog;
  }
  if (result == owl::EXEC_FAILED) ShowStringMessage(parent, RC_NO_MEMORY, catalogue::SEVERITY_ERROR, ERROR_STYLE);

  if (result == IDOK) {
    // Done before the file is written, so the caller's buffer is filled even when the write fails;
    // the return value, not the buffer, tells whether the settings were stored.
    codec::CopyText(sourcePath, codec::TextOf(info.sourcePath));
    int dosError = 0;
    if (ConsoleResult rc = WriteUpgradeFile(info, jobDirectory, dosError); rc != RC_OK) {
      const std::string path = std::string(jobDirectory) + "\\UPGRD.DAT";
      ShowStringMessage(parent, static_cast<UINT>(rc), catalogue::SEVERITY_ERROR, ERROR_STYLE, path, dosError);
      // Replaces IDOK, so a caller testing for IDOK does not go on to build a job without its
      // settings file.
      result = rc;
    }
  }
  ::explicit_bzero(&info, sizeof info);
  return result;
}

}  // namespace console
