// The editor tests' world: see editor_world.h.
#include "console/editors/tests/editor_world.h"

#include <fstream>
#include <iterator>

#include "common/list_records.h"
#include "console/app/console_resources.h"
#include "console/console_state.h"
#include "installer/database.h"
#include "platform/netos/krnetapi.h"
#include "platform/win/win.h"

namespace console::testing {

namespace fs = std::filesystem;

namespace {

// Runs the console inside the test process and lets tests drive and inspect it. SetUp goes in
// order of need: window system and g_console cleared, server made and logged into, catalogue
// library loaded, application started, then both databases filled through the paths in g_console.
// A test sends menu commands under scripted driver steps, then looks at list boxes or at the bytes
// of package files. TearDown closes the window and application before it clears the state they
// share.
template <typename R, std::size_t N>
installer::TListRecord ListRecord(const codec::Layout<R, N>& layout, const R& record) {
  // Zeroed first, so bytes the layout does not write are defined. Both kinds of record travel in
  // this one buffer type, which AddRecord takes.
  installer::TListRecord bytes{};
  codec::Encode(layout, record, bytes);
  return bytes;
}

void AddServer(const char* name, const char* adjacent, std::uint16_t flags) {
  common::ServerListRecord server;
  codec::CopyText(server.serverName, name);
  codec::CopyText(server.adjacentServer, adjacent);
  server.flags = flags;
  ASSERT_EQ(installer::AddRecord(g_console.serverDbPath, ListRecord(common::SERVER_LIST_RECORD_LAYOUT, server)),
            RCT_STATUS_OK);
}

void AddClient(const char* name, const char* server, std::uint16_t flags = 0) {
  common::ClientListRecord client;
  codec::CopyText(client.clientName, name);
  codec::CopyText(client.serverName, server);
  client.flags = flags;
  ASSERT_EQ(installer::AddRecord(g_console.clientDbPath, ListRecord(common::CLIENT_LIST_RECORD_LAYOUT, client)),
            RCT_STATUS_OK);
}

}  // namespace

void TEditorWorld::SetUp() {
  TConsoleTest::SetUp();
  win::ResetWindowSystem();
  g_console = ConsoleState{};
  ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
  std::uint16_t connection = 0;
  ASSERT_EQ(KrAttachServer(DIST_SERVER, connection), KR_SUCCESS);
  ASSERT_EQ(KrUseConnection(connection), KR_SUCCESS);
  ASSERT_EQ(KrLoginServer(CONSOLE_USER, 1, CONSOLE_PASSWORD), KR_SUCCESS);
  g_console.catalogueLibrary = LoadLibrary("KVCSTR.DLL");
  // LoadLibrary reports failure as a small number up to HINSTANCE_ERROR, not just as null, so a
  // null check would miss errors.
  ASSERT_GT(reinterpret_cast<std::uintptr_t>(g_console.catalogueLibrary), HINSTANCE_ERROR);

  // Registered before the application is built, since InitInstance creates the main window and its
  // resources must be there by then.
  RegisterConsoleResources(win::ProgramInstance());
  char commandLine[] = "";
  app_ = std::make_unique<TConsoleApp>(CONSOLE_APP_NAME, win::ProgramInstance(), nullptr, commandLine, SW_SHOWNORMAL);
  app_->InitInstance();
  window_ = dynamic_cast<TConsoleWindow*>(app_->MainWindow);
  ASSERT_NE(window_, nullptr);
  // The streamed front() is evaluated only when the assertion fails, so an empty log is not read.
  // The message shown is the first one start-up raised.
  ASSERT_EQ(win::MessageBoxLog().size(), 0u) << win::MessageBoxLog().front().text;
  ASSERT_EQ(codec::TextOf(g_console.packagesDir), "F:\\KELVAN\\PACKAGES");

  // An ASSERT inside a helper returns from that helper alone; the wrapper is what stops SetUp as
  // well. The records go in after start-up because the database paths come from g_console, which
  // was cleared above.
  ASSERT_NO_FATAL_FAILURE(AddServer("STAGE1", "", 0));
  ASSERT_NO_FATAL_FAILURE(AddServer("RELAY1", "STAGE1", common::SERVER_LIST_FLAG_RELAY));
  ASSERT_NO_FATAL_FAILURE(AddServer("STAGE2", "", 0x0100));
  ASSERT_NO_FATAL_FAILURE(AddClient("WS02", "STAGE1"));
  ASSERT_NO_FATAL_FAILURE(AddClient("WS01", "STAGE1"));
  ASSERT_NO_FATAL_FAILURE(AddClient("WORKSTATION9", "STAGE1"));
  ASSERT_NO_FATAL_FAILURE(AddClient("WS10", "RELAY1", common::CLIENT_LIST_FLAG_RELAY_CLIENT));
}

void TEditorWorld::TearDown() {
  // TearDown also runs after a failed SetUp, when window_ may still be null, and after tests that
  // destroyed the main window themselves.
  if (window_ != nullptr && IsWindow(window_->HWindow)) DestroyWindow(window_->HWindow);
  app_.reset();
  FreeLibrary(g_console.catalogueLibrary);
  g_console = ConsoleState{};
  win::ResetWindowSystem();
  TConsoleTest::TearDown();
}

std::vector<std::string> TEditorWorld::Drive(std::vector<ui::TStep> steps, const std::function<void()>& action) {
  ui::THeadlessDriver driver(std::move(steps));
  driver.Attach();
  try {
    action();
  } catch (const std::exception& e) {
    // A standard exception becomes a test failure here, so the driver is still detached and the
    // transcript up to that point is returned.
    ADD_FAILURE() << "the run stopped: " << e.what();
  }
  driver.Detach();
  EXPECT_TRUE(driver.Finished()) << "steps left, next: " << driver.NextStepText();
  return driver.Transcript();
}

std::vector<std::string> TEditorWorld::Command(UINT id, std::vector<ui::TStep> steps) {
  // SendMessage returns only after the command has been handled, so a modal dialog it opens has to
  // be finished by the steps within this call.
  return Drive(std::move(steps), [&] { SendMessage(window_->HWindow, WM_COMMAND, id, 0); });
}

fs::path TEditorWorld::Packages(std::string_view name) const {
  return SysFile("KELVAN/PACKAGES/" + std::string(name));
}

TBytes TEditorWorld::Bytes(std::string_view packagesName) const {
  std::ifstream in(Packages(packagesName), std::ios::binary);
  // EXPECT does not stop the call: a missing file is recorded as a failure and read as an empty
  // vector.
  EXPECT_TRUE(in.good()) << packagesName << " is missing";
  return TBytes{std::istreambuf_iterator<char>(in), {}};
}

void TEditorWorld::PutBytes(std::string_view packagesName, const TBytes& bytes) const {
  // Creates the file or empties an existing one, so no tail of longer old contents remains.
  std::ofstream out(Packages(packagesName), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> TEditorWorld::Items(HWND window, int id) {
  std::vector<std::string> items;
  HWND list = GetDlgItem(window, id);
  const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // Cleared for each item, so no text is carried over from the one before.
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

}  // namespace console::testing
