// The help viewer.
#include "platform/ui/qt/help_viewer.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/qt/texts.h"

namespace ui::qt {

// Keeps one window with two labels and a Close button, and fills it anew for each request. Show
// turns the request into text through FileLine and TopicLine, then brings the window up; Close and
// HELP_QUIT only hide it, so it can be shown again. The window is held in a QPointer, so if Qt has
// already destroyed it, Show does nothing. The labels take plain text, so a file name or key with
// markup in it shows as it is.
THelpViewer::THelpViewer() {
  window_ = new QWidget(nullptr, Qt::Window);
  window_->setWindowTitle(QStringLiteral("Help"));
  auto* layout = new QVBoxLayout(window_);
  file_ = new QLabel(window_);
  topic_ = new QLabel(window_);
  file_->setTextFormat(Qt::PlainText);
  topic_->setTextFormat(Qt::PlainText);
  auto* close = new QPushButton(QStringLiteral("Close"), window_);
  QObject::connect(close, &QPushButton::clicked, window_, &QWidget::hide);
  layout->addWidget(file_);
  layout->addWidget(topic_);
  layout->addWidget(close, 0, Qt::AlignRight);
}

THelpViewer::~THelpViewer() { delete window_.data(); }

QString THelpViewer::FileLine(const win::HelpRequestEntry& request) {
  return QStringLiteral("Help file: ") + FromAnsi(request.file);
}

QString THelpViewer::TopicLine(const win::HelpRequestEntry& request) {
  switch (request.command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP: return QStringLiteral("Context: %1").arg(static_cast<qulonglong>(request.data));
    case HELP_CONTENTS: return QStringLiteral("Contents");
    case HELP_HELPONHELP: return QStringLiteral("Help on Help");
    case HELP_KEY:
    case HELP_PARTIALKEY: return QStringLiteral("Key: ") + FromAnsi(request.key);
    case HELP_COMMAND: return QStringLiteral("Command: ") + FromAnsi(request.key);
    default: return QStringLiteral("Request %1, data %2").arg(request.command).arg(static_cast<qulonglong>(request.data));
  }
}

void THelpViewer::Show(const win::HelpRequestEntry& request, QWidget* near) {
  if (window_ == nullptr) return;
  if (request.command == HELP_QUIT) {
    window_->hide();
    return;
  }
  file_->setText(FileLine(request));
  topic_->setText(TopicLine(request));
  // Placed only when it comes up from hidden, 16 pixels right of the near window, so a viewer the
  // person has moved stays put on the next request.
  if (!window_->isVisible() && near != nullptr) window_->move(near->frameGeometry().topRight() + QPoint(16, 0));
  window_->show();
  window_->raise();
}

}  // namespace ui::qt
