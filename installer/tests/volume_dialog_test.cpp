// The volume choice on a real server: the volumes in number order, upper-cased, the preselected
// one selected, the chosen name left in the run state, and the refusals of OK.
#include "installer/login_dialogs.h"

#include <gtest/gtest.h>

#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace installer {
namespace {

class VolumeDialogTest : public netos::testing::TNetTest {};

TEST_F(VolumeDialogTest, ShowsTheVolumesInOrderAndLeavesTheChoice) {
  // The server gets "zeta" before "DATA" on purpose: the expected list is SYS, ZETA, DATA, so a
  // dialog that sorted by name or kept the lower case would fail.
  MakeServer("MANY", "3.12", {"zeta", "DATA"});
  RegisterInstallerResources();
  g_install = TInstallerState{};
  TServerState& dist = g_install.dist;
  ASSERT_EQ(ConnectDistServer(nullptr, "MANY", "SUPERVISOR", netos::testing::SUPERVISOR_PASSWORD, dist.connection,
                              dist.previousConnection, dist.alreadyAttached),
            0);
  struct TCase {
    const char* preselected;
    std::vector<ui::TStep> steps;
    const char* chosen;
  };
  // The first case preselects in lower case and expects "DATA" from OK alone. The second has
  // nothing selected, so OK must show the box and leave the dialog open for the next steps. The
  // third cancels, and the preselected SYS must not count as a choice.
  const TCase cases[] = {
      {"data", {ui::Wait("DLG_VOLSEL"), ui::Show(ID_VOLUME_LIST), ui::Click(IDOK)}, "DATA"},
      {"", {ui::Wait("DLG_VOLSEL"), ui::Click(IDOK), ui::ExpectMessageBox("You must select a volume!", STATUS_CAPTION, IDOK),
            ui::Select(ID_VOLUME_LIST, "zeta"), ui::Click(IDOK)}, "ZETA"},
      {"SYS", {ui::Wait("DLG_VOLSEL"), ui::Click(IDCANCEL)}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Cleared for each case, or the "ZETA" of the second would still stand when the third expects
    // an empty name.
    g_install.chosenVolume[0] = 0;
    ui::THeadlessDriver driver(c.steps);
    driver.Attach();
    // An aborted run is turned into text, so the driver is still detached and the later cases
    // still run.
    std::string error;
    try {
      TVolumeSelectDialog dialog(nullptr, dist.connection, "MANY", c.preselected);
      dialog.Execute();
    } catch (const win::TRunAborted& aborted) {
      error = aborted.what();
    }
    driver.Detach();
    EXPECT_EQ(error, "");
    EXPECT_STREQ(g_install.chosenVolume, c.chosen);
    // Only the first case passes this test: the second has five steps and the third expects no
    // volume.
    if (c.steps.size() == 3 && c.chosen[0] != 0) {
      EXPECT_NE(std::find(driver.Transcript().begin(), driver.Transcript().end(), "show 102 \"SYS\" \"ZETA\" \"DATA\""),
                driver.Transcript().end());
    }
  }
}

}  // namespace
}  // namespace installer
