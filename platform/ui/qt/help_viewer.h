// The small viewer a help request opens: the help files of the system are not read here, so it
// names the file and what was asked for (a context number, a key, the contents).
//
// Invariants: one viewer for all requests, each request replacing what it shows; HELP_QUIT
// closes it; it takes no part in the program's windows (its input is its own).
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "platform/win/win.h"

namespace ui::qt {

class THelpViewer {
 public:
  THelpViewer();
  ~THelpViewer();
  THelpViewer(const THelpViewer&) = delete;
  THelpViewer& operator=(const THelpViewer&) = delete;

  void Show(const win::HelpRequestEntry& request, QWidget* near);
  QWidget* Window() const { return window_; }

  // "Help file: KVCHELP.HLP" and "Context: 120", as the viewer shows them.
  static QString FileLine(const win::HelpRequestEntry& request);
  static QString TopicLine(const win::HelpRequestEntry& request);

 private:
  QPointer<QWidget> window_;
  QPointer<QLabel> file_;
  QPointer<QLabel> topic_;
};

}  // namespace ui::qt
