// The form of a resource library built by this project: a shared object that exports its string
// table, so LoadLibrary/LoadString find texts by id the way the original resource compiler's
// string tables were found. A library defines the table with KV_STRING_TABLE.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct KvStringResource {
  std::uint16_t id;
  const char* text;  // NUL-terminated; may hold "\n" and format conversions
};

// Exported by every resource library: its string table in ascending id order.
using KvStringTableFunction = const KvStringResource* (*)(std::size_t* count);
#define KV_STRING_TABLE_SYMBOL "KvStringTable"
}

#define KV_STRING_TABLE(table)                                                               \
  extern "C" __attribute__((visibility("default"))) const KvStringResource* KvStringTable( \
      std::size_t* count) {                                                                  \
    *count = sizeof(table) / sizeof((table)[0]);                                             \
    return table;                                                                            \
  }
