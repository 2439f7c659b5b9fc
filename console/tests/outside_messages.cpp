// A stand-in for the outside message library "kverrmsg.dll", for the reader's tests only: a few
// texts of the forms such a library holds. It is built into a folder of its own, never beside the
// programs.
#include "platform/win/resource_library.h"

namespace {

const KvStringResource STRINGS[] = {
    {1, "Volume %s is full (%d blocks free)."},
    {2, "Error %d on %s."},
    {3, "No arguments."},
    {700, "Server %s: %ld"},
};

}  // namespace

KV_STRING_TABLE(STRINGS)
