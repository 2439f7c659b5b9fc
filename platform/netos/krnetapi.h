// The Windows client library's header where its first callers include it; the library itself is
// platform/netos/krnetapi.
#pragma once

#include "platform/netos/krnetapi/krnetapi.h"
