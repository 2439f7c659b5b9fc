// The status window's two-stage Cancel: the button only asks, the next update puts the question,
// No goes on (and a later Cancel asks again), Yes makes every further update answer cancelled.
#include "installer/status_window.h"

#include <gtest/gtest.h>

#include <deque>

#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "platform/win/observer.h"
#include "platform/win/win.h"

namespace installer {
namespace {

// Answers the boxes with the given answers in turn and counts the questions.
class TAnswers : public win::TWindowObserver {
 public:
  std::deque<int> answers;
  int questions = 0;
  std::optional<int> OnMessageBox(const win::MessageBoxEntry& box) override {
    EXPECT_EQ(box.text, "Are you sure you want to CANCEL?");
    EXPECT_EQ(box.caption, "Question");
    ++questions;
    if (answers.empty()) return std::nullopt;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

TEST(StatusWindowTest, CancelAsksAtTheNextUpdateAndAConfirmedCancelStaysCancelled) {
  RegisterInstallerResources();
  TAnswers observer;
  observer.answers = {IDNO, IDYES};
  win::TWindowObserver* previous = win::SetObserver(&observer);
  owl::TWindow parent(nullptr, "main");
  ASSERT_TRUE(parent.Create());
  auto* status = new TInstallStatusDialog(&parent);
  ASSERT_TRUE(status->Create());
  EXPECT_FALSE(IsWindowEnabled(parent.HWindow)) << "the main window waits while the install runs";

  EXPECT_EQ(UpdateInstallStatus(status, "Server:  DIST", "Copying files"), 0);
  char text[130];
  GetDlgItemText(status->HWindow, ID_STATUS_LINE2, text, sizeof text);
  EXPECT_STREQ(text, "Copying files");

  SendMessage(status->HWindow, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(observer.questions, 0) << "the button only asks for a cancel";
  EXPECT_EQ(UpdateInstallStatus(status, "a", "b"), 0) << "No goes on";
  EXPECT_EQ(UpdateInstallStatus(status, "a", "c"), 0);
  EXPECT_EQ(observer.questions, 1);

  SendMessage(status->HWindow, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(UpdateInstallStatus(status, "a", "d"), INSTALL_CANCELLED);
  EXPECT_EQ(UpdateInstallStatus(status, "a", "e"), INSTALL_CANCELLED);
  EXPECT_EQ(observer.questions, 2) << "once confirmed, no further question";

  status->Destroy();
  EXPECT_TRUE(IsWindowEnabled(parent.HWindow));
  win::SetObserver(previous);
}

}  // namespace
}  // namespace installer
