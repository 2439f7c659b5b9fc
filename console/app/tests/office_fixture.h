// The console's main road on a server of its own: the package "Office 2.0" (a script and a
// contents list of two files), the distribution list "LAB" of the distribution server and the
// given clients, and the script that schedules the one on the other.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/app/tests/console_test_support.h"
#include "tools/kvdemo/demo_setup.h"

namespace console::testing {

// "Office 2.0" and "LAB" selected, the distribution dialog accepted with its defaults, the job
// built and submitted, File > Exit.
inline constexpr const char* SCHEDULE_SCRIPT =
    "wait KVCONSOLE\n"
    "select 102 \"Office 2.0\"\n"
    "select 106 \"LAB\"\n"
    "click 103\n"
    "wait DLG_DISTRIB\n"
    "click IDOK\n"
    "wait DLG_COPYFILE\n"
    "msgbox \"*has been submitted for distribution.\" \"Information\" -> OK\n"
    "menu \"File>Exit\"\n"
    "end\n";

inline void MakeOfficePackageAndLab(const std::vector<std::string>& clients) {
  std::string error, file;
  kvdemo::TPackageFixture package{"Office", "2.0", "OFFICE.KVA", "OFFICE.SCF"};
  package.contentsFiles = {"SETUP.EXE", "README.TXT"};
  ASSERT_TRUE(kvdemo::WritePackageFixture(DIST_SERVER, package, file, error)) << error;
  ASSERT_TRUE(kvdemo::WriteDistListFixture(DIST_SERVER, "LAB", {{DIST_SERVER, clients}}, error)) << error;
}

}  // namespace console::testing
