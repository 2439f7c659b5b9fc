// The PDF document writer over Qt's PDF writer.
#include "platform/win/pdf/pdf_writer.h"

#include <cstdlib>
#include <memory>
#include <system_error>

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/win/pdf/drawing_painter.h"

namespace win::pdf {

namespace {
// An application for the length of one writing, when the program has none.
std::unique_ptr<QGuiApplication> ApplicationForWriting() {
  // Qt allows one application object at a time, so an existing one is used and the caller gets
  // nothing to own.
  if (QCoreApplication::instance() != nullptr) return nullptr;
  // QGuiApplication keeps references to argc and argv for its whole life, so they must outlive
  // this function.
  static int argc = 1;
  static char name[] = "kv_win_pdf";
  static char* argv[] = {name, nullptr};
  // Only for this application: the program's own choice of platform later stays its own.
  bool chosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
  // The platform is picked in the application's constructor, so the variable has to be set before
  // it and can be taken away right after.
  if (!chosen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto application = std::make_unique<QGuiApplication>(argc, argv);
  if (!chosen) unsetenv("QT_QPA_PLATFORM");
  return application;
}
}  // namespace

bool WritePdf(const PrintedDocumentEntry& document, std::string& error) {
  if (document.file.empty()) {
    error = "no output file";
    return false;
  }
  // Declared ahead of the writer and painter, so it is destroyed after them.
  std::unique_ptr<QGuiApplication> application = ApplicationForWriting();
  std::filesystem::path partial = document.file;
  partial += ".part";
  {
    // The inner block ends the writer's life, and with it the file's writing, before the rename.
    QPdfWriter writer(QString::fromStdString(partial.string()));
    writer.setResolution(PRINTER_DPI);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // Without margins the painter's origin is the sheet's corner, and the printer offset below is
    // the whole distance to the printable area.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QString::fromLatin1(document.name.c_str()));
    writer.setCreator(QStringLiteral("kv_win_pdf"));
    QPainter painter;
    if (!painter.begin(&writer)) {
      error = "cannot write " + partial.string();
      return false;
    }
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
      // The writer starts with a page already open, so a new one is asked for from the second
      // record on.
      if (i > 0) writer.newPage();
      // Restored after the page, or the offsets would add up from page to page.
      painter.save();
      painter.translate(PRINTER_OFFSET_X, PRINTER_OFFSET_Y);
      // Set after the translation, so the clip is in the same coordinates as the recorded drawing.
      painter.setClipRect(QRect(0, 0, PRINTER_PAGE_WIDTH, PRINTER_PAGE_HEIGHT));
      PaintDrawing(painter, document.pages[i]);
      painter.restore();
    }
    painter.end();
  }
  std::error_code failure;
  std::filesystem::rename(partial, document.file, failure);
  if (failure) {
    // The code of the failed removal is dropped, as the caller is told about the final file.
    std::filesystem::remove(partial, failure);
    error = "cannot write " + document.file.string();
    return false;
  }
  return true;
}

void InstallPdfWriter() { SetDocumentWriter(WritePdf); }

}  // namespace win::pdf
