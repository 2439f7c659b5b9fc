// The event dialog's masked date, time and number fields and their spinners.
//
// A field is two-character groups with one separator between them ("mm/dd/yy", "hh:mm", "dd"):
// every position p with p % 3 == 2 is a separator. The fields take digits only, over what is
// there (the entry field itself always inserts, so a typed digit first selects the character it
// replaces), and after each change the field is parsed back into the working record, clamped and
// every time field written out again, so the date, the time and the values derived from them stay
// consistent.
#pragma once

#include "platform/os2/pm/os2pm.h"

namespace planr {

// Days of the month (0-11) in the year counted from 1900.
int MonthLength(int month, int year);

// The procedure given to the six masked fields (the entry field's own one takes the rest).
MRESULT EXPENTRY DATE_TIME_DLGPROC(HWND field, USHORT msg, MPARAM mp1, MPARAM mp2);
// Gives the field the masked procedure.
void SubclassMaskedField(HWND field);

// After a change of the field's text, while the dialog is active.
void ReparseEntryField(HWND dialog, USHORT field);
// A spinner's scroll command: line up/down +-1, page up/down +-10, anything else 0.
void SpinEntryField(HWND dialog, SHORT spinner, USHORT command);

}  // namespace planr
