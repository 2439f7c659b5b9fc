// A resource library for the tests: a string table and nothing else.
#include "platform/win/resource_library.h"

namespace {
const KvStringResource TABLE[] = {
    {1, "Success"},
    {33, "Unable to open file %s.\n rc = %d"},
    {3841, "Error"},
};
}  // namespace

KV_STRING_TABLE(TABLE)
