// Response tables: one static table per class that maps window messages, child control ids,
// command ids and (in a control's own table) notification codes to member functions.
//
// The form, written once per class:
//
//   class TDistributionDialog : public owl::TDialog {
//     ...
//     void InitDistributionDialog(owl::TMessage& msg);
//     void AcceptDistribution(owl::TMessage& msg);
//     DECLARE_RESPONSE_TABLE(TDistributionDialog);
//   };
//
//   DEFINE_RESPONSE_TABLE(TDistributionDialog, owl::TDialog)
//     EV_MESSAGE(WM_INITDIALOG, InitDistributionDialog),
//     EV_CHILD(IDOK, AcceptDistribution),     // WM_COMMAND from control IDOK (any notification)
//     EV_CHILD(104, UpdateDayList),
//     EV_COMMAND(1001, NewPackage),           // WM_COMMAND from a menu (no control)
//     EV_MESSAGE(WM_USER + 1, DeleteSelectedEntry),
//   END_RESPONSE_TABLE;
//
// A class's table is searched first, then its base's. A control's table may hold
// EV_NOTIFICATION(LBN_DBLCLK, Handler), which its parent's EV_CHILD entries then do not see.
// A handler that also wants the default handling calls DefaultProcessing(msg).
#pragma once

#include <cstddef>

#include "platform/win/windows.h"

namespace owl {

class TWindowsObject;

struct TMessage {
  HWND Receiver = nullptr;
  UINT Message = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  struct {
    WORD Lo = 0;
    WORD Hi = 0;
  } LP;  // the halves of LParam; for WM_COMMAND: the control and the notification code

  TMessage() = default;
  TMessage(HWND receiver, UINT message, WPARAM wParam, LPARAM lParam)
      : Receiver(receiver), Message(message), WParam(wParam), LParam(lParam) {
    LP.Lo = LOWORD(lParam);
    LP.Hi = HIWORD(lParam);
  }
  int ControlId() const { return static_cast<int>(LOWORD(WParam)); }
  int NotifyCode() const { return static_cast<int>(LP.Hi); }
  HWND Control() const { return WordToHandle<HWND>(LP.Lo); }

  bool defaultRequested = false;  // set by DefaultProcessing in a dialog
};

enum class TResponseKind : unsigned char { End, Message, Child, Command, Notification };

using TResponseHandler = void (TWindowsObject::*)(TMessage&);

struct TResponseEntry {
  TResponseKind kind = TResponseKind::End;
  UINT key = 0;
  TResponseHandler handler = nullptr;
};

struct TResponseTable {
  const TResponseTable* base = nullptr;
  const TResponseEntry* entries = nullptr;

  // The first entry of that kind and key in this table or its bases.
  const TResponseEntry* Find(TResponseKind kind, UINT key) const;
};

}  // namespace owl

#define DECLARE_RESPONSE_TABLE(cls)                                                                 \
 public:                                                                                            \
  static const ::owl::TResponseTable& ResponseTable();                                              \
  const ::owl::TResponseTable& GetResponseTable() const override { return cls::ResponseTable(); } \
                                                                                                    \
 private:                                                                                           \
  static_assert(true, "")

#define DEFINE_RESPONSE_TABLE(cls, base)      \
  const ::owl::TResponseTable& cls::ResponseTable() { \
    using TThisClass = cls;                   \
    using TBaseClass = base;                  \
    static const ::owl::TResponseEntry entries[] = {

#define END_RESPONSE_TABLE                                                       \
  ::owl::TResponseEntry{}                                                        \
  }                                                                              \
  ;                                                                              \
  static const ::owl::TResponseTable table{&TBaseClass::ResponseTable(), entries}; \
  return table;                                                                  \
  }                                                                              \
  static_assert(true, "")

#define KV_RESPONSE(kind, key, fn) \
  ::owl::TResponseEntry { kind, static_cast<UINT>(key), static_cast<::owl::TResponseHandler>(&TThisClass::fn) }
#define EV_MESSAGE(message, fn) KV_RESPONSE(::owl::TResponseKind::Message, message, fn)
#define EV_CHILD(id, fn) KV_RESPONSE(::owl::TResponseKind::Child, id, fn)
#define EV_COMMAND(id, fn) KV_RESPONSE(::owl::TResponseKind::Command, id, fn)
#define EV_NOTIFICATION(code, fn) KV_RESPONSE(::owl::TResponseKind::Notification, code, fn)
