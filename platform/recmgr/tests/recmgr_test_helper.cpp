// A second process for the record manager's tests: inserts node rows into one file and names
// each row on standard output as soon as its insert returned 0, so a parent can kill it at any
// moment and know which rows must survive.
//
//   recmgr_test_helper insert <DOS path> <job> <first index> <count>
//
// Row i of job j: node "N<i>", parent "P<i>", detail code i % 65536 (CheckNodeRow verifies it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/recmgr/tests/databases.h"

int main(int argc, char** argv) {
  using namespace recmgr_test;
  if (argc != 6 || std::string(argv[1]) != "insert") {
    std::fprintf(stderr, "usage: %s insert <path> <job> <first> <count>\n", argv[0]);
    return 2;
  }
  const std::string path = argv[2];
  const auto job = static_cast<std::uint16_t>(std::atoi(argv[3]));
  const long first = std::atol(argv[4]);
  const long count = std::atol(argv[5]);
  if (RctStart("/m:32/p:2048/f:20/u:2/l:8") != RCT_STATUS_OK) return 3;
  TBlock block;
  if (RctStatus status = OpenFile(block, path); status != RCT_STATUS_OK) {
    std::printf("E%d\n", status);
    return 1;
  }
  for (long i = first; i < first + count; ++i) {
    if (RctStatus status = Insert(block, NodeRow(job, i)); status != RCT_STATUS_OK) {
      std::printf("E%d\n", status);
      return 1;
    }
    std::printf("%ld\n", i);
    std::fflush(stdout);
  }
  CloseFile(block);
  RctStop();
  return 0;
}
