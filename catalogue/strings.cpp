// The message catalogue KVCSTR: a resource library that holds nothing but its string table. The
// console loads it at start and reads every message, caption and node status text from it by id.
//
// The table is in ascending id order, one text per id; the texts are the system's own, byte for
// byte (a message has at most one string conversion, given first, and one numeric conversion).
#include "platform/win/resource_library.h"

namespace {

const KvStringResource STRINGS[] = {
    // Common words.
    {0, "Success"},
    {2, "Kelvaro Vantorim 3.0"},
    {3, "Yes"},
    {4, "No"},
    {5, "Add"},
    {6, "Delete"},
    {7, "Replace"},
    // Editors.
    {9, "\"%s\" has been modified.  Do you want to save the changes?"},
    {10, "Are you sure you want to delete \"%s\"?"},
    // Files and printing; 32-40 are also the file helpers' result codes.
    {32, "File %s exists."},
    {33, "Unable to open file %s.\n rc = %d"},
    {34, "Unable to create file %s."},
    {35, "Error reading from file %s."},
    {36, "Error writing to file %s."},
    {37, "EOF"},
    {38, "No records were found."},
    {39, "Insufficient memory to complete function."},
    {40, "Unable to create directory %s."},
    {41, "File %s has been deleted."},
    {42, "File %s successfully created!"},
    {43, "Unable to update file %s."},
    {44, "No Printer Installed"},
    {45, "Cannot create printer display context"},
    {46, "Cannot create report document"},
    {48, "Invalid action code (%4.4lx)."},
    {49, "File %s does not exist."},
    {50, "File %s already exists."},
    {51, "Install failure"},
    {52, "File transfer failed for job %s.\n rc = %ld"},
    // Jobs and queues.
    {64, "Invalid status code (%4.4lx)"},
    {68, "\"%s\" has been submitted for distribution."},
    {69, "Error submitting job \"%s\" for distribution.\n rc = %ld"},
    {80, "Unknown job."},
    {81, "%s is not a valid Job Control File."},
    {96, "Unknown distribution queue."},
    {97, "Error accessing queue: %s.\n rc = %ld"},
    // Login and attach.
    {353, "Login to server \"%s\" failed. rc = %ld"},
    {357, "Unable to attach to server \"%s.\"\n rc = %ld"},
    // OS-upgrade builds.
    {561, "A client list is included in the list of servers to be upgraded."},
    {562, "The Distribution Server \"%s\" is in the distribution list and cannot be upgraded from the console."},
    // Severity captions: 3840 + severity.
    {3841, "Error"},
    {3842, "Warning"},
    {3843, "Information"},
    // Node status texts: 4096 + status.
    {4096, "Invalid action code (0x0000)"},
    {4097, "Awaiting scheduled distribution time..."},
    {4098, "Received at Staging Server"},
    {4099, "Distribution to Staging Server failed"},
    {4100, "Distributing to Staging Server..."},
    {4101, "Distributing to Staging Server..."},
    {4102, "Distributing to Staging Server..."},
    {4103, "Distributing to clients..."},
    {4104, "Distributing to clients..."},
    {4105, "Distributing to clients..."},
    {4106, "Distributing to clients..."},
    {4107, "Distributing to clients..."},
    {4108, "Distributing to clients..."},
    {4109, "Invalid file action"},
    {4110, "Invalid action code (0x000e)"},
    {4111, "Invalid action code (0x000f)"},
    {4112, "Invalid action code (0x0010)"},
    {4113, "Distribution to Staging Server..."},
    {4114, "Distributing to Staging Server..."},
    {4115, "Distributing to Staging Server..."},
    {4116, "Received at Staging Server"},
    {4117, "Distributing to client..."},
    {4118, "Script execution successful"},
    {4119, "Script execution successful"},
    {4120, "Distribution to Staging Server failed."},
    {4121, "Distribution to Staging Server failed."},
    {4122, "Distributing to Staging Server..."},
    {4123, "Distributing to clients..."},
    {4124, "Received at Staging Server"},
    {4125, "Received at client"},
    {4126, "Received at Staging Server"},
    {4127, "Invalid action code (0x001f)"},
    {4128, "Distributing to clients..."},
    {4129, "Received at client"},
    {4130, "Executing script..."},
    {4131, "Script execution failed"},
    {4132, "Awaiting scheduled distribution time..."},
    {4133, "Kelvaro Upgrade Phase 1 successful"},
    {4134, "Kelvaro Upgrade Phase 2 successful"},
    {4135, "Kelvaro Upgrade failed"},
    {4136, "Canceled"},
    // Completion codes: 8192 + code.
    {8192, "Successful"},
    {8240, "Unknown job"},
    {8256, "Unknown distribution queue"},
};

}  // namespace

KV_STRING_TABLE(STRINGS)
