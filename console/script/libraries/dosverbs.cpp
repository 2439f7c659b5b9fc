// DOSVERBS: the names of the DOS script commands, by command type, as the editor lists them.
#include "platform/win/resource_library.h"

namespace {

// The ids are the DOS command types, running from 0 to 25 without a gap, so an entry cannot be
// moved or renumbered on its own. OS2VERBS numbers the same names differently: "Check disk space"
// is 3 here and 2 there.
const KvStringResource STRINGS[] = {
    {0, "Add a comment"},
    {1, "Copy file(s)"},
    {2, "Delete file"},
    {3, "Check disk space"},
    {4, "Any DOS command"},
    {5, "Edit group/icon"},
    {6, "Edit .INI"},
    {7, "Add/modify environment variable"},
    {8, "Exit script"},
    {9, "Go to"},
    {10, "On error"},
    {11, "If condition true"},
    {12, "Check for existence of a directory"},
    {13, "If file exists"},
    {14, "Keystroke playback"},
    {15, "Label"},
    {16, "Locate path of file"},
    {17, "Log message"},
    {18, "Occurrences of file"},
    {19, "Rename file"},
    {20, "Schedule keystroke playback"},
    {21, "Schedule a Windows event"},
    {22, "Start keystroke playback"},
    {23, "Set processed"},
    {24, "Script start date"},
    {25, "Warning window"},
};

}  // namespace

KV_STRING_TABLE(STRINGS)
