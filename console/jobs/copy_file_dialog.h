// The job builder's copy window and the file copy that runs through it.
//
// One TCopyFileDialog exists per build, modeless, from the moment the build has its job directory
// until the build ends; g_copyDialog names it meanwhile and is null otherwise. Every copy pumps
// the application's pending messages before it opens its files and before each 4096-byte block,
// so the window's Cancel button (and a repaint) acts in the middle of a file, and its counters
// advance block by block.
//
// Underneath, the bytes move in chunks of up to COPY_CHUNK_SIZE. A chunk is first moved by the DOS
// layer's bulk copy (the kernel copies it from file to file) and its blocks are then counted off
// one by one; a Cancel before its last block takes the chunk off the file again. Should the bulk
// copy fail, both files go back to the chunk's start and the chunk runs the buffered way, which
// tells a read error from a write error: the blocks are served from one large read, and the
// blocks written stay in that same chunk until the last of them is written, when the chunk goes
// out in one large write (a 4096-byte system call per block is several times slower than the
// disk). Invariants:
// - a copy never writes a byte it did not read: a read error ends the copy as a failure, and a
//   chunk whose read failed is never written, not even its part that was read;
// - what is written and not yet on the file goes out before EndCopy closes the file, or is
//   dropped on a cancel or a failure (the build removes the job directory then);
// - a failed write, at a chunk's end or at EndCopy, shows message 36 and fails the copy;
// - a finished copy carries its source's date and time of last change (set after the last write);
// - both files are closed and the chunk freed on every path out of a copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/result_codes.h"
#include "platform/dos/dos.h"
#include "platform/owl/owl.h"

namespace console {

inline constexpr std::size_t COPY_BLOCK_SIZE = 4096;
// The most a copy reads or writes in one call; a multiple of the block.
inline constexpr std::size_t COPY_CHUNK_SIZE = 64 * COPY_BLOCK_SIZE;

class TCopyFileDialog : public owl::TDialog {
 public:
  static constexpr const char* RESOURCE_NAME = "DLG_COPYFILE";
  enum : int {
    ID_SOURCE = 103,
    ID_DESTINATION = 104,
    ID_FILE_SIZE = 105,
    ID_FILE_COPIED = 106,
    ID_TOTAL_COPIED = 107,
  };

  explicit TCopyFileDialog(owl::TWindowsObject* parent);

  void SetupWindow() override;
  // The Cancel button: the copy in progress stops at its next block.
  void CancelCopy(owl::TMessage& msg);

  // One copy: StartCopy, then ReadCopyBlock and WriteCopyBlock until one is non-zero, then EndCopy.
  // StartCopy: RC_OK, RC_COPY_CANCELLED, or RC_OPEN_FAILED (message 33 shown).
  ConsoleResult StartCopy(std::string_view source, std::string_view destination);
  // RC_OK with a block, RC_END_OF_FILE at the end, RC_COPY_CANCELLED, or RC_COPY_FAILED on a read
  // error (message 35 shown).
  ConsoleResult ReadCopyBlock();
  // RC_OK, or RC_COPY_FAILED on a short write (message 36 shown). The block counts as written once
  // it is in the chunk; the chunk's last block writes the chunk.
  ConsoleResult WriteCopyBlock();
  // Writes what is still pending, stamps the destination and closes both files: RC_OK, or
  // RC_COPY_FAILED when the pending write failed (message 36 shown; the files are closed anyway).
  ConsoleResult EndCopy();

  // Shows a path in a control, shortened to fit as ShortPathText does.
  void ShowShortPath(int control, std::string_view path);

  bool Cancelled() const { return cancelled_ != 0; }
  std::uint32_t TotalCopied() const { return totalCopied_; }

  DECLARE_RESPONSE_TABLE(TCopyFileDialog);

 private:
  void ShowNumber(HWND control, std::uint32_t value);
  // Writes the pending blocks [pendingStart_, pendingEnd_) of the chunk and empties the range:
  // RC_OK, or RC_COPY_FAILED (message 36 shown).
  ConsoleResult FlushPending();
  void DropPending() { pendingStart_ = pendingEnd_ = 0; }
  // Brings the next chunk in: by the bulk copy, else by a read into chunk_ (message 35 on an error).
  ConsoleResult NextChunk();
  // A chunk on the file whose block is written again: the file is cut after that block, the block
  // goes out once more, and the next block starts a new chunk, as a buffered chunk would have it.
  ConsoleResult RewriteBlockOnFile();
  ConsoleResult ShowWriteFailed(dos::DosResult rc);
  void FreeChunk();

  // The two counters change at every block: their windows are looked up once.
  HWND fileCopiedText_ = nullptr;
  HWND totalCopiedText_ = nullptr;
  std::uint16_t cancelled_ = 0;
  dos::TDosFile source_;
  dos::TDosFile destination_;
  // The chunk's memory is taken the first time a chunk runs buffered and lives until EndCopy;
  // should it not be had, the copy runs in buffer_, block by block.
  std::array<std::uint8_t, COPY_BLOCK_SIZE> buffer_{};
  std::unique_ptr<std::uint8_t[]> chunkMemory_;
  std::uint8_t* chunk_ = buffer_.data();
  std::size_t chunkCapacity_ = COPY_BLOCK_SIZE;
  std::size_t chunkLength_ = 0;   // bytes the last read put in the chunk
  std::size_t blockStart_ = 0;    // the last block served: [blockStart_, blockStart_ + blockLength_)
  std::size_t blockLength_ = 0;
  std::size_t pendingStart_ = 0;  // written blocks not yet on the file
  std::size_t pendingEnd_ = 0;
  bool chunkOnFile_ = false;      // the bulk copy put the chunk on the destination already
  // Both files' positions, followed rather than asked for at each chunk, and where the chunk on
  // the file starts in each: a block written twice puts the destination ahead of the source.
  std::uint64_t sourceAt_ = 0;
  std::uint64_t destinationAt_ = 0;
  std::uint64_t chunkSourceStart_ = 0;
  std::uint64_t chunkDestinationStart_ = 0;
  std::size_t countedEnd_ = 0;    // a chunk on the file: the end of its blocks written so far
  std::uint32_t fileCopied_ = 0;
  std::uint32_t totalCopied_ = 0;
  std::string sourcePath_;
  std::string destinationPath_;
};

// The build's copy window while a build runs, null otherwise.
extern TCopyFileDialog* g_copyDialog;

// Dispatches every pending message of the application (peek with remove, translate, dispatch).
void PumpWaitingMessages();

// Copies one file through g_copyDialog: RC_OK, RC_COPY_CANCELLED, RC_OPEN_FAILED or RC_COPY_FAILED
// (the messages already shown). Without a copy window it is RC_COPY_FAILED at once.
ConsoleResult CopyFileWithProgress(std::string_view source, std::string_view destination);

// A path of up to 50 characters as it is; a longer one as its first 21 characters cut just after
// their last backslash, " . . . ", and its last 21 characters from their first backslash on.
std::string ShortPathText(std::string_view path);

}  // namespace console
