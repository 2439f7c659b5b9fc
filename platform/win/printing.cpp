// Printer device contexts: the device's capabilities, the print escapes and the start-document
// calls, the abort procedure, and the print log of every document with its recorded pages.
//
// Invariants: one document at a time per context; a page is recorded when it ends (EndPage,
// NEWFRAME, or EndDoc with drawing on it); a document is written to its PDF only when it ends
// and never after an abort; the abort procedure runs at the end of every page and may end the
// document or the context itself.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/win/core.h"
#include "platform/win/device_context.h"

namespace win::detail {

namespace {

// A context refers to its document by its index here, not by address, because adding a document
// may move the others in memory.
std::vector<PrintedDocumentEntry>& Log() {
  static std::vector<PrintedDocumentEntry> log;
  return log;
}
DocumentWriter& Writer() {
  static DocumentWriter writer;
  return writer;
}
int& JobNumber() {
  static int job = 0;
  return job;
}

// Finds a context that can print. An information context also carries printer state, but its kind
// rules it out, so the calls built on this refuse it.
TDcEntry* PrinterDc(HDC dc) {
  TDcEntry* entry = FindDc(dc);
  return entry != nullptr && entry->kind == DcKind::Printer && entry->printer ? entry : nullptr;
}

// The pointer is good until the log next grows or is cleared, so callers should not keep it.
PrintedDocumentEntry* OpenDocument(TDcEntry& dc) {
  if (!dc.printer || dc.printer->document < 0) return nullptr;
  return &Log()[static_cast<std::size_t>(dc.printer->document)];
}

// Starts an empty record bounded by the printable area. Whatever the context had recorded is
// dropped, so callers check first that no page is open.
void NewPage(TDcEntry& dc) {
  dc.record = DrawingRecord{};
  dc.record.bounds = RECT{0, 0, PRINTER_PAGE_WIDTH, PRINTER_PAGE_HEIGHT};
  dc.printer->pageOpen = true;
}

// Leaves the context ready for another document and throws away drawing that was not yet added to
// the pages. The context must have printer state.
void CloseDocument(TDcEntry& dc, DocumentState state) {
  if (PrintedDocumentEntry* document = OpenDocument(dc)) document->state = state;
  dc.printer->document = -1;
  dc.printer->pageOpen = false;
  dc.record = DrawingRecord{};
}

// The "Print To File" dialog of the system: the name a person types, or nothing on Cancel.
constexpr int PRINT_FILE_EDIT = 100;
// A dialog procedure has no way to return text, so the typed name passes through this shared
// string.
std::string& AskedName() {
  static std::string name;
  return name;
}
BOOL CALLBACK PrintToFileProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    // Holds a name of up to 127 characters and the closing zero.
    char buffer[128] = {};
    GetDlgItemText(dialog, PRINT_FILE_EDIT, buffer, sizeof buffer);
    AskedName() = buffer;
    EndDialog(dialog, wParam == IDOK ? IDOK : IDCANCEL);
    return TRUE;
  }
  return FALSE;
}
std::optional<std::string> AskPrintFileName() {
  DialogTemplate dialog;
  dialog.resourceName = "KV_PRINT_TO_FILE";
  dialog.caption = "Print To File";
  dialog.cx = 180;
  dialog.cy = 56;
  dialog.controls = {
      {-1, "STATIC", "&Output File Name:", SS_LEFT, 6, 8, 70, 10},
      {PRINT_FILE_EDIT, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 20, 120, 12},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 134, 6, 40, 14},
      {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP, 134, 24, 40, 14},
  };
  RegisterDialogTemplate(dialog);
  // Forgets the name typed the last time, so an old answer cannot be taken for a new one.
  AskedName().clear();
  int answer = DialogBox(ProgramInstance(), "KV_PRINT_TO_FILE", GetActiveWindow(), PrintToFileProc);
  // OK with an empty field counts as Cancel.
  if (answer != IDOK || AskedName().empty()) return std::nullopt;
  return AskedName();
}

// Turns a DOS path into a host path for a file that may not exist yet. A path that does not
// resolve, or that is a directory, gives nothing.
std::optional<std::filesystem::path> HostFileOf(std::string_view dosPath) {
  dos::ResolvedPath resolved;
  if (dos::ResolvePath(dosPath, resolved, dos::ResolveFor::Create) != dos::DOS_OK || resolved.isDirectory)
    return std::nullopt;
  return resolved.hostPath;
}

// Has to name the same escapes as the switch in Escape, since programs ask here before using one.
int EscapeSupported(int escape) {
  switch (escape) {
    case NEWFRAME:
    case ABORTDOC:
    case QUERYESCSUPPORT:
    case SETABORTPROC:
    case STARTDOC:
    case ENDDOC:
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: return 1;
    default: return 0;
  }
}

}  // namespace

// Called before drawing: opens a page on the first drawing, keeps one already open, and answers
// false when no document is open.
bool OpenPageForDrawing(TDcEntry& dc) {
  if (!dc.printer || dc.printer->document < 0) return false;
  if (!dc.printer->pageOpen) NewPage(dc);
  return true;
}

void EndPrinterDc(TDcEntry& dc) {
  if (dc.printer && dc.printer->document >= 0) CloseDocument(dc, DocumentState::Aborted);
}

// Clears the log that contexts index into, so no context should be in the middle of a document.
void ResetPrinting() {
  Log().clear();
  JobNumber() = 0;
}

}  // namespace win::detail

namespace win {

const std::vector<PrintedDocumentEntry>& PrintLog() { return detail::Log(); }
void SetDocumentWriter(DocumentWriter writer) { detail::Writer() = std::move(writer); }
bool HasDocumentWriter() { return static_cast<bool>(detail::Writer()); }

// Works out where a document goes. FILE: asks the setting, then the person; other ports give a PDF
// named after them in the printer folder.
std::optional<std::filesystem::path> PrintFileOfPort(std::string_view port) {
  std::string_view trimmed = port;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (dos::EqualsIgnoreCase(trimmed, "FILE:")) {
    const char* setting = std::getenv("KV_PRINT_FILE");
    std::optional<std::string> name;
    // An empty setting counts as none and leads to the dialog.
    if (setting != nullptr && *setting != 0) name = setting;
    else name = detail::AskPrintFileName();
    if (!name) return std::nullopt;
    return detail::HostFileOf(*name);
  }
  // The port names the file; nothing of it can reach outside the printer folder.
  std::string name;
  // "LPT1:" becomes "LPT1", and so LPT1.pdf.
  for (char c : trimmed)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
  // A port made up of punctuation alone would leave a file without a name.
  if (name.empty()) name = "PRINTER";
  return dos::WorkstationRoot() / "printer" / (name + ".pdf");
}

}  // namespace win

using namespace win::detail;
using win::DocumentState;
using win::PrintedDocumentEntry;
using win::DrawingRecord;

namespace {
HDC CreatePrinterDc(LPCSTR driver, LPCSTR device, LPCSTR port, DcKind kind) {
  // Comes before the check for missing names, as a display context is usually asked for with the
  // driver alone.
  if (driver != nullptr && dos::EqualsIgnoreCase(driver, "DISPLAY")) return NewDc(DcKind::Screen, nullptr);
  auto missing = [](LPCSTR text) { return text == nullptr || *text == 0; };
  if (missing(driver) || missing(device) || missing(port)) return nullptr;
  HDC dc = NewDc(kind, nullptr);
  // The names are copied, so the caller's strings need not outlive the call.
  if (TDcEntry* entry = FindDc(dc)) {
    entry->printer = std::make_unique<TPrinterState>();
    entry->printer->device = device;
    entry->printer->driver = driver;
    entry->printer->port = port;
  }
  return dc;
}
}  // namespace

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void*) {
  return CreatePrinterDc(driver, device, port, DcKind::Printer);
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const void*) {
  return CreatePrinterDc(driver, device, port, DcKind::Information);
}

// Deletes printer, information and screen contexts, and refuses other kinds with FALSE.
BOOL DeleteDC(HDC dc) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr || (entry->kind != DcKind::Printer && entry->kind != DcKind::Information &&
                           entry->kind != DcKind::Screen))
    return FALSE;
  // Must come before FreeDc, as aborting needs the entry and its printer state.
  EndPrinterDc(*entry);
  FreeDc(dc);
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  TDcEntry* entry = FindDc(dc);
  if (entry == nullptr) return 0;
  // Goes by resolution, not kind, so a context with the printer's dpi answers as a printer even if
  // it cannot print.
  bool printer = entry->dpi == win::PRINTER_DPI;
  switch (index) {
    case DRIVERVERSION: return 0x0300;
    case TECHNOLOGY: return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return printer ? win::PRINTER_PAGE_WIDTH : 640;
    case VERTRES: return printer ? win::PRINTER_PAGE_HEIGHT : 480;
    // Dots to millimetres at 25.4 to the inch, written as 254 / 10 to stay in whole numbers: 2400
    // * 254 / 3000 = 203, rounded down. Multiplying first keeps the precision.
    case HORZSIZE: return printer ? win::PRINTER_PAGE_WIDTH * 254 / (win::PRINTER_DPI * 10) : 169;
    case VERTSIZE: return printer ? win::PRINTER_PAGE_HEIGHT * 254 / (win::PRINTER_DPI * 10) : 127;
    case LOGPIXELSX:
    case LOGPIXELSY: return entry->dpi;
    case BITSPIXEL: return printer ? 1 : 4;
    case PLANES: return 1;
    case NUMCOLORS: return printer ? 2 : 16;
    case ASPECTX:
    case ASPECTY: return printer ? 300 : 10;
    // The diagonal of the two aspects, cut to a whole number: 300 times the root of 2 is 424, and
    // 10 times it is 14.
    case ASPECTXY: return printer ? 424 : 14;
    case RASTERCAPS: return printer ? RC_BITBLT | RC_BANDING : RC_BITBLT;
    case TEXTCAPS: return 0;
    default: return 0;
  }
}

// Starts a document and returns its job number, or a negative SP_ code. Once the context is found
// free, the attempt is logged even when it fails, with the reason in the entry.
int StartDoc(HDC dc, const DOCINFO* info) {
  TDcEntry* entry = PrinterDc(dc);
  if (entry == nullptr || entry->printer->document >= 0) return SP_ERROR;
  PrintedDocumentEntry document;
  document.device = entry->printer->device;
  document.driver = entry->printer->driver;
  document.port = entry->printer->port;
  if (info != nullptr && info->lpszDocName != nullptr) document.name = info->lpszDocName;
  int result = 0;
  if (!win::HasDocumentWriter()) {
    document.error = "no document writer";
    result = SP_ERROR;
  } else {
    // An output name in the DOCINFO wins over the port, and then no dialog is shown.
    std::optional<std::filesystem::path> file = info != nullptr && info->lpszOutput != nullptr
                                                    ? HostFileOf(info->lpszOutput)
                                                    : win::PrintFileOfPort(document.port);
    if (!file) {
      document.error = "no output file";
      result = SP_USERABORT;
    } else {
      document.file = *file;
      std::error_code error;
      // Folders that already exist are no error here, so a repeated print passes.
      std::filesystem::create_directories(file->parent_path(), error);
      if (error) {
        document.error = error.message();
        result = SP_OUTOFDISK;
      }
    }
  }
  document.state = result < 0 ? DocumentState::Failed : DocumentState::Printing;
  Log().push_back(std::move(document));
  // The dialog may have ended the context.
  entry = PrinterDc(dc);
  // The entry is looked up again because the pointer from before the dialog may no longer be
  // valid.
  if (result < 0 || entry == nullptr) return result < 0 ? result : SP_ERROR;
  // The document just added is the last one, so its index is the size less one.
  entry->printer->document = static_cast<int>(Log().size()) - 1;
  entry->printer->pageOpen = false;
  // Counts successful starts from 1, so a job number is always above zero and cannot be mistaken
  // for an error.
  return ++JobNumber();
}

int StartPage(HDC dc) {
  TDcEntry* entry = PrinterDc(dc);
  if (entry == nullptr || entry->printer->document < 0) return SP_ERROR;
  // A page already open keeps its drawing, so a second StartPage loses nothing.
  if (!entry->printer->pageOpen) NewPage(*entry);
  return 1;
}

int EndPage(HDC dc) {
  TDcEntry* entry = PrinterDc(dc);
  if (entry == nullptr || entry->printer->document < 0) return SP_ERROR;
  // Ending a page on which nothing was drawn records a blank one.
  if (!entry->printer->pageOpen) NewPage(*entry);
  // Remembered so that the check after the abort procedure can tell whether this same document is
  // still open.
  int document = entry->printer->document;
  Log()[static_cast<std::size_t>(document)].pages.push_back(std::move(entry->record));
  // A moved-from record has no promised content, so it is set back to an empty one.
  entry->record = DrawingRecord{};
  entry->printer->pageOpen = false;
  // The page is already stored and closed at this point, so the procedure may itself print, end
  // the document or delete the context.
  if (ABORTPROC proc = entry->printer->abortProc) {
    BOOL goOn = proc(dc, 0);
    entry = PrinterDc(dc);
    // If the context is gone or holds another document, or none, nothing of it may be touched; the
    // caller just learns of the abort.
    if (entry == nullptr || entry->printer->document != document) return SP_APPABORT;
    if (!goOn) {
      CloseDocument(*entry, DocumentState::Aborted);
      return SP_APPABORT;
    }
  }
  return 1;
}

int EndDoc(HDC dc) {
  TDcEntry* entry = PrinterDc(dc);
  if (entry == nullptr || entry->printer->document < 0) return SP_ERROR;
  // A reference into the log, valid as long as no document is added before this function is done
  // with it.
  PrintedDocumentEntry& document = Log()[static_cast<std::size_t>(entry->printer->document)];
  // A page still open is added if something was drawn on it. One merely opened, as by a StartPage
  // after the last EndPage, adds no blank sheet.
  if (entry->printer->pageOpen && !entry->record.entries.empty()) document.pages.push_back(std::move(entry->record));
  std::string error;
  bool written = win::HasDocumentWriter() && Writer()(document, error);
  if (!written) document.error = error.empty() ? "no document writer" : error;
  // Runs after the writing, since it clears the context's link to the document and the record.
  CloseDocument(*entry, written ? DocumentState::Ended : DocumentState::Failed);
  return written ? 1 : SP_ERROR;
}

// The pages recorded so far stay in the log, but the writer is not called.
int AbortDoc(HDC dc) {
  TDcEntry* entry = PrinterDc(dc);
  if (entry == nullptr || entry->printer->document < 0) return SP_ERROR;
  CloseDocument(*entry, DocumentState::Aborted);
  return 1;
}

// The procedure belongs to the context, not the document, so it stays for later documents; null
// takes it away.
int SetAbortProc(HDC dc, ABORTPROC proc) {
  TDcEntry* entry = PrinterDc(dc);
  if (entry == nullptr) return SP_ERROR;
  entry->printer->abortProc = proc;
  return 1;
}

// The older way in: its document escapes lead to the same functions as the newer calls, so both
// can be mixed on one context. On a context that cannot print it returns 0.
int Escape(HDC dc, int escape, int count, LPCSTR in, LPVOID out) {
  TDcEntry* entry = PrinterDc(dc);
  if (entry == nullptr) return 0;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (in == nullptr) return 0;
      int asked = 0;
      // Copied bytewise because the text pointer need not be aligned for an int.
      std::memcpy(&asked, in, sizeof asked);
      return EscapeSupported(asked);
    }
    case SETABORTPROC: return SetAbortProc(dc, reinterpret_cast<ABORTPROC>(const_cast<char*>(in)));
    case STARTDOC: {
      // A positive count limits the name, which still ends at an earlier zero: count 3 with
      // "Login" gives "Log". A count of zero or less takes the whole string.
      std::size_t length = in == nullptr ? 0 : count > 0 ? strnlen(in, static_cast<std::size_t>(count)) : std::strlen(in);
      std::string name(in != nullptr ? in : "", length);
      DOCINFO info;
      info.lpszDocName = name.c_str();
      return StartDoc(dc, &info);
    }
    // No new page is opened here; the next drawing or StartPage does that.
    case NEWFRAME: return EndPage(dc);
    case ENDDOC: return EndDoc(dc);
    case ABORTDOC: return AbortDoc(dc);
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: {
      if (out == nullptr) return 0;
      // The caller must pass room for a POINT, which receives the sheet size or the printable
      // area's offset in printer dots.
      POINT* point = static_cast<POINT*>(out);
      *point = escape == GETPHYSPAGESIZE ? POINT{win::PRINTER_SHEET_WIDTH, win::PRINTER_SHEET_HEIGHT}
                                         : POINT{win::PRINTER_OFFSET_X, win::PRINTER_OFFSET_Y};
      return 1;
    }
    default: return 0;
  }
}
