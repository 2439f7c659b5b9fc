// The job builder's copy window and its file copy: see copy_file_dialog.h.
#include "console/jobs/copy_file_dialog.h"

#include <algorithm>
#include <charconv>
#include <new>

#include "console/messages.h"
#include "platform/win/win.h"

namespace console {

TCopyFileDialog* g_copyDialog = nullptr;

namespace {

constexpr std::size_t SHORT_PATH_LIMIT = 50;
constexpr std::size_t SHORT_PATH_SIDE = 21;
constexpr UINT ERROR_STYLE = MB_OK | MB_ICONEXCLAMATION;
constexpr int SEVERITY_ERROR = 1;

void RegisterCopyFileTemplate() {
  if (win::FindDialogTemplate(TCopyFileDialog::RESOURCE_NAME) != nullptr) return;
  win::DialogTemplate dialog;
  dialog.resourceName = TCopyFileDialog::RESOURCE_NAME;
  dialog.caption = "Copy File Status";
  dialog.x = 60;
  dialog.y = 40;
  dialog.cx = 240;
  dialog.cy = 96;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  dialog.controls = {
      {0, "STATIC", "From:", SS_LEFT, 6, 6, 40, 10},
      {TCopyFileDialog::ID_SOURCE, "STATIC", "", SS_LEFT | SS_NOPREFIX, 48, 6, 186, 10},
      {0, "STATIC", "To:", SS_LEFT, 6, 18, 40, 10},
      {TCopyFileDialog::ID_DESTINATION, "STATIC", "", SS_LEFT | SS_NOPREFIX, 48, 18, 186, 10},
      {0, "STATIC", "File size:", SS_LEFT, 6, 34, 70, 10},
      {TCopyFileDialog::ID_FILE_SIZE, "STATIC", "", SS_RIGHT, 80, 34, 60, 10},
      {0, "STATIC", "Bytes copied:", SS_LEFT, 6, 46, 70, 10},
      {TCopyFileDialog::ID_FILE_COPIED, "STATIC", "", SS_RIGHT, 80, 46, 60, 10},
      {0, "STATIC", "Total copied:", SS_LEFT, 6, 58, 70, 10},
      {TCopyFileDialog::ID_TOTAL_COPIED, "STATIC", "", SS_RIGHT, 80, 58, 60, 10},
      {IDCANCEL, "BUTTON", "Cancel", BS_DEFPUSHBUTTON | WS_TABSTOP, 96, 76, 48, 14},
  };
  win::RegisterDialogTemplate(dialog);
}

const char* Registered(const char* name) {
  RegisterCopyFileTemplate();
  return name;
}

}  // namespace

std::string ShortPathText(std::string_view path) {
  if (path.size() <= SHORT_PATH_LIMIT) return std::string(path);
  std::string_view head = path.substr(0, SHORT_PATH_SIDE);
  if (std::size_t cut = head.rfind('\\'); cut != std::string_view::npos) head = head.substr(0, cut + 1);
  std::string_view tail = path.substr(path.size() - SHORT_PATH_SIDE);
  if (std::size_t cut = tail.find('\\'); cut != std::string_view::npos) tail = tail.substr(cut);
  std::string text(head);
  text += " . . . ";
  text += tail;
  return text;
}

void PumpWaitingMessages() {
  owl::TApplication* application = owl::TApplication::Current();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The application's modeless-dialog keys first, so Esc in the copy window is its Cancel.
    if (application != nullptr && application->ProcessAppMsg(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// ---- TCopyFileDialog -------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TCopyFileDialog, owl::TDialog)
  EV_CHILD(IDCANCEL, CancelCopy),
  EV_COMMAND(IDCANCEL, CancelCopy),
END_RESPONSE_TABLE;

TCopyFileDialog::TCopyFileDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, Registered(RESOURCE_NAME)) {}

void TCopyFileDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  // The build ends the window itself; a close from the system menu would pull it from under a copy.
  EnableMenuItem(GetSystemMenu(HWindow, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  fileCopiedText_ = GetDlgItem(HWindow, ID_FILE_COPIED);
  totalCopiedText_ = GetDlgItem(HWindow, ID_TOTAL_COPIED);
  SetFocus(HWindow);
}

void TCopyFileDialog::CancelCopy(owl::TMessage&) { cancelled_ = 1; }

void TCopyFileDialog::ShowShortPath(int control, std::string_view path) {
  SetDlgItemText(HWindow, control, ShortPathText(path).c_str());
}

void TCopyFileDialog::ShowNumber(HWND control, std::uint32_t value) {
  char text[11];  // ten digits and the NUL
  auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
  *end = '\0';
  SetWindowText(control, text);
}

ConsoleResult TCopyFileDialog::StartCopy(std::string_view source, std::string_view destination) {
  PumpWaitingMessages();
  if (Cancelled()) return RC_COPY_CANCELLED;
  fileCopied_ = 0;
  chunkLength_ = blockStart_ = blockLength_ = 0;
  DropPending();
  sourcePath_ = source;
  destinationPath_ = destination;
  ShowShortPath(ID_SOURCE, sourcePath_);
  ShowShortPath(ID_DESTINATION, destinationPath_);

  if (dos::DosResult rc = dos::OpenFile(sourcePath_, dos::OPEN_READ | dos::SHARE_DENY_NONE, source_); rc != dos::DOS_OK) {
    ShowStringMessage(HWindow, RC_OPEN_FAILED, SEVERITY_ERROR, ERROR_STYLE, sourcePath_, rc);
    return RC_OPEN_FAILED;
  }
  sourceAt_ = destinationAt_ = 0;
  const std::uint64_t size = source_.SizeWhenOpened();
  ShowNumber(GetDlgItem(HWindow, ID_FILE_SIZE), static_cast<std::uint32_t>(size));
  ShowNumber(fileCopiedText_, 0);
  if (dos::DosResult rc = dos::CreateFile(destinationPath_, dos::ATTR_NORMAL, dos::OPEN_WRITE, false, destination_);
      rc != dos::DOS_OK) {
    source_.Close();
    ShowStringMessage(HWindow, RC_OPEN_FAILED, SEVERITY_ERROR, ERROR_STYLE, destinationPath_, rc);
    return RC_OPEN_FAILED;
  }
  // A small file needs no more than its own size (the read that finds its end reads nothing).
  chunkCapacity_ = static_cast<std::size_t>(std::max<std::uint64_t>(
      COPY_BLOCK_SIZE,
      std::min<std::uint64_t>(COPY_CHUNK_SIZE, (size + COPY_BLOCK_SIZE - 1) / COPY_BLOCK_SIZE * COPY_BLOCK_SIZE)));
  return RC_OK;
}

ConsoleResult TCopyFileDialog::ShowWriteFailed(dos::DosResult rc) {
  ShowStringMessage(HWindow, RC_WRITE_FAILED, SEVERITY_ERROR, ERROR_STYLE, destinationPath_, rc);
  return RC_COPY_FAILED;
}

ConsoleResult TCopyFileDialog::NextChunk() {
  chunkOnFile_ = false;
  countedEnd_ = 0;
  std::size_t copied = 0;
  if (source_.CopyRangeTo(destination_, chunkCapacity_, copied) == dos::DOS_OK) {
    chunkLength_ = copied;
    chunkOnFile_ = true;
    chunkSourceStart_ = sourceAt_;
    chunkDestinationStart_ = destinationAt_;
    sourceAt_ += copied;
    destinationAt_ += copied;
    return RC_OK;
  }
  // Both files back to the chunk's start; the buffered way then says which side failed.
  dos::DosResult back = source_.Seek(static_cast<std::int64_t>(sourceAt_), 0);
  if (back == dos::DOS_OK) back = destination_.Truncate(destinationAt_);
  if (back == dos::DOS_OK) back = destination_.Seek(static_cast<std::int64_t>(destinationAt_), 0);
  if (back != dos::DOS_OK) return ShowWriteFailed(back);
  if (chunkMemory_ == nullptr && chunkCapacity_ > COPY_BLOCK_SIZE) {
    // Uninitialised on purpose: every byte written was read into it first.
    chunkMemory_.reset(new (std::nothrow) std::uint8_t[chunkCapacity_]);
    if (chunkMemory_ != nullptr) chunk_ = chunkMemory_.get();
  }
  const std::size_t room = chunkMemory_ != nullptr ? chunkCapacity_ : COPY_BLOCK_SIZE;
  dos::DosResult rc = source_.Read(chunk_, room, chunkLength_);
  sourceAt_ += chunkLength_;
  if (rc != dos::DOS_OK) {
    // What was read before the error is never written: a part of a file is no copy of it.
    chunkLength_ = 0;
    ShowStringMessage(HWindow, RC_READ_FAILED, SEVERITY_ERROR, ERROR_STYLE, sourcePath_, rc);
    return RC_COPY_FAILED;
  }
  return RC_OK;
}

ConsoleResult TCopyFileDialog::ReadCopyBlock() {
  PumpWaitingMessages();
  if (Cancelled()) {
    DropPending();
    // The blocks of a chunk on the file were not all written: it comes off again.
    if (chunkOnFile_) destination_.Truncate(chunkDestinationStart_);
    chunkOnFile_ = false;
    return RC_COPY_CANCELLED;
  }
  blockStart_ += blockLength_;
  blockLength_ = 0;
  if (blockStart_ == chunkLength_) {
    // Every block of the chunk was written when the copy runs as it should; anything else still
    // pending goes out before the chunk is read over.
    if (ConsoleResult rc = FlushPending(); rc != RC_OK) return rc;
    blockStart_ = chunkLength_ = 0;
    if (ConsoleResult rc = NextChunk(); rc != RC_OK) return rc;
  }
  blockLength_ = std::min(COPY_BLOCK_SIZE, chunkLength_ - blockStart_);
  return blockLength_ == 0 ? RC_END_OF_FILE : RC_OK;
}

ConsoleResult TCopyFileDialog::RewriteBlockOnFile() {
  const std::uint64_t blockEnd = chunkDestinationStart_ + blockStart_ + blockLength_;
  std::size_t got = 0, written = 0;
  dos::DosResult rc = destination_.Truncate(blockEnd);
  if (rc == dos::DOS_OK) rc = destination_.Seek(static_cast<std::int64_t>(blockEnd), 0);
  if (rc == dos::DOS_OK) rc = source_.Seek(static_cast<std::int64_t>(chunkSourceStart_ + blockStart_), 0);
  if (rc == dos::DOS_OK) rc = source_.Read(buffer_.data(), blockLength_, got);
  sourceAt_ = chunkSourceStart_ + blockStart_ + got;
  if (rc == dos::DOS_OK && got == blockLength_) rc = destination_.Write(buffer_.data(), got, written);
  destinationAt_ = blockEnd + written;
  chunkOnFile_ = false;
  chunkLength_ = blockStart_ + blockLength_;
  DropPending();
  if (rc != dos::DOS_OK || got != blockLength_ || written != got)
    return ShowWriteFailed(rc != dos::DOS_OK ? rc : dos::DosResult{dos::DOSERR_WRITE_FAULT});
  return RC_OK;
}

ConsoleResult TCopyFileDialog::FlushPending() {
  const std::size_t length = pendingEnd_ - pendingStart_;
  if (length == 0) return RC_OK;
  std::size_t written = 0;
  dos::DosResult rc = destination_.Write(chunk_ + pendingStart_, length, written);
  destinationAt_ += written;
  DropPending();
  if (rc != dos::DOS_OK || written < length)
    return ShowWriteFailed(rc != dos::DOS_OK ? rc : dos::DosResult{dos::DOSERR_DISK_FULL});
  return RC_OK;
}

ConsoleResult TCopyFileDialog::WriteCopyBlock() {
  if (chunkOnFile_) {
    if (countedEnd_ != blockStart_) {
      if (ConsoleResult rc = RewriteBlockOnFile(); rc != RC_OK) return rc;
    } else {
      countedEnd_ += blockLength_;
    }
  } else {
    // The blocks of a copy follow one another in the chunk; a block that does not (written twice)
    // starts a pending range of its own.
    if (pendingEnd_ != blockStart_) {
      if (ConsoleResult rc = FlushPending(); rc != RC_OK) return rc;
      pendingStart_ = pendingEnd_ = blockStart_;
    }
    pendingEnd_ += blockLength_;
    if (pendingEnd_ == chunkLength_)
      if (ConsoleResult rc = FlushPending(); rc != RC_OK) return rc;
  }
  const auto length = static_cast<std::uint32_t>(blockLength_);
  fileCopied_ += length;
  totalCopied_ += length;
  ShowNumber(fileCopiedText_, fileCopied_);
  ShowNumber(totalCopiedText_, totalCopied_);
  return RC_OK;
}

void TCopyFileDialog::FreeChunk() {
  chunkMemory_.reset();
  chunk_ = buffer_.data();
  chunkCapacity_ = COPY_BLOCK_SIZE;
  chunkLength_ = blockStart_ = blockLength_ = 0;
  chunkOnFile_ = false;
  countedEnd_ = 0;
  DropPending();
}

ConsoleResult TCopyFileDialog::EndCopy() {
  // The last write first: a write after the stamp would take the clock's time at close.
  ConsoleResult result = destination_.IsOpen() ? FlushPending() : RC_OK;
  // The date of the file as it was opened, whose bytes the copy holds.
  if (source_.IsOpen() && destination_.IsOpen()) {
    std::uint16_t date = 0, time = 0;
    source_.DateTimeWhenOpened(date, time);
    destination_.SetDateTime(date, time);
  }
  if (destination_.IsOpen()) destination_.Close();
  if (source_.IsOpen()) source_.Close();
  FreeChunk();
  return result;
}

ConsoleResult CopyFileWithProgress(std::string_view source, std::string_view destination) {
  TCopyFileDialog* dialog = g_copyDialog;
  if (dialog == nullptr) return RC_COPY_FAILED;
  ConsoleResult rc = dialog->StartCopy(source, destination);
  if (rc != RC_OK) return rc;
  do {
    rc = dialog->ReadCopyBlock();
    if (rc == RC_OK) rc = dialog->WriteCopyBlock();
  } while (rc == RC_OK);
  // A failure or a cancel has dropped what was pending: EndCopy only fails a copy that reached its end.
  const ConsoleResult end = dialog->EndCopy();
  return rc == RC_END_OF_FILE ? end : rc;
}

}  // namespace console
