// OS2VERBS: the names of the OS/2 script commands, by command type, as the editor lists them.
#include "platform/win/resource_library.h"

namespace {

const KvStringResource STRINGS[] = {
    {0, "Backup and update a file"},
    {1, "Add a comment"},
    {2, "Check disk space"},
    {3, "Add/remove icon"},
    {4, "Edit .INI"},
    {5, "Add/modify environment variable"},
    {6, "Check for existence of a directory"},
    {7, "Keystroke playback"},
    {8, "Locate path of file"},
    {9, "Locate a file"},
    {10, "Any OS/2 command"},
    {11, "Move a PM window to the top"},
    {12, "Close a PM application"},
    {13, "Restart the workstation"},
    {14, "Schedule an event"},
    {15, "Pause execution of script"},
    {16, "Set script return code"},
    {17, "Set log records"},
    {18, "Script start date"},
};

}  // namespace

KV_STRING_TABLE(STRINGS)
