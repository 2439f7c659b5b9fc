// The two login dialogs with their supervisor-rights test, and the volume choice of a server.
#pragma once

#include <cstdint>

#include "platform/owl/owl.h"

namespace installer {

// DLG_DLOGIN: OK closes only when the distribution server is logged in with supervisor rights; a
// refused login is disconnected again and the dialog stays open for another try.
class TDistLoginDialog : public owl::TDialog {
 public:
  explicit TDistLoginDialog(owl::TWindowsObject* parent);
  void SetupWindow() override;
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TDistLoginDialog);
};

// DLG_SLOGIN: the same for the staging server named in the run state.
class TStagingLoginDialog : public owl::TDialog {
 public:
  explicit TStagingLoginDialog(owl::TWindowsObject* parent);
  void SetupWindow() override;
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TStagingLoginDialog);
};

// DLG_VOLSEL: the chosen volume's name is left in the run state's chosenVolume.
class TVolumeSelectDialog : public owl::TDialog {
 public:
  TVolumeSelectDialog(owl::TWindowsObject* parent, std::uint16_t connection, const char* server,
                      const char* preselected);
  void SetupWindow() override;
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TVolumeSelectDialog);

 private:
  std::uint16_t connection_;
  char server_[49] = {};
  char preselected_[17] = {};
};

}  // namespace installer
