// A second process for the record manager's tests: inserts node rows into one file and names
// each row on standard output as soon as its insert returned 0, so a parent can kill it at any
// moment and know which rows must survive; or makes one change to a file that the parent holds
// open, and exits 0 when it was made.
//
//   recmgr_test_helper insert <DOS path> <job> <first index> <count>
//   recmgr_test_helper delete <DOS path> <job> <index>     the row of that index, by its key
//   recmgr_test_helper create-reports <DOS path>           the file created anew as REPORTS.DAT
//
// Row i of job j: node "N<i>", parent "P<i>", detail code i % 65536 (CheckNodeRow verifies it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/recmgr/tests/databases.h"

namespace {

using namespace recmgr_test;

int InsertRows(const std::string& path, std::uint16_t job, long first, long count) {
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
  return 0;
}

int DeleteRow(const std::string& path, std::uint16_t job, long index) {
  TBlock block;
  if (OpenFile(block, path) != RCT_STATUS_OK) return 1;
  const bool deleted = Get(block, RCT_OP_GET_EQUAL, 0, NodeRow(job, index)).status == RCT_STATUS_OK &&
                       Delete(block) == RCT_STATUS_OK;
  return CloseFile(block) == RCT_STATUS_OK && deleted ? 0 : 1;
}

int CreateReports(const std::string& path) {
  TBlock block;
  return CreateFile(block, path, ReportsSpec()) == RCT_STATUS_OK && CloseFile(block) == RCT_STATUS_OK ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[1] : "";
  const bool known = (command == "insert" && argc == 6) || (command == "delete" && argc == 5) ||
                     (command == "create-reports" && argc == 3);
  if (!known) {
    std::fprintf(stderr,
                 "usage: %s insert <path> <job> <first> <count> | delete <path> <job> <index> | create-reports <path>\n",
                 argv[0]);
    return 2;
  }
  if (RctStart("/m:32/p:2048/f:20/u:2/l:8") != RCT_STATUS_OK) return 3;
  const std::string path = argv[2];
  int rc = 0;
  if (command == "insert")
    rc = InsertRows(path, static_cast<std::uint16_t>(std::atoi(argv[3])), std::atol(argv[4]), std::atol(argv[5]));
  else if (command == "delete")
    rc = DeleteRow(path, static_cast<std::uint16_t>(std::atoi(argv[3])), std::atol(argv[4]));
  else
    rc = CreateReports(path);
  RctStop();
  return rc;
}
