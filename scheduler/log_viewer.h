// The event log viewer: the Event Processor's log file shown read-only in a multi-line edit, with
// Update (after a change notice) and Purge up to the cursor's line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os2/pm/os2pm.h"

namespace planr {

inline constexpr USHORT DLG_LOG = 106;
inline constexpr USHORT ID_LOG_FILENAME = 1003;
inline constexpr USHORT ID_LOG_TEXT = 1058;
inline constexpr USHORT ID_LOG_PURGE = 1006;
inline constexpr USHORT ID_LOG_UPDATE = 1007;

// Where each line of the loaded log begins, in the control and in the file. The control breaks
// lines with CR LF; the file may end a line with LF alone, so a byte count for the Event Processor
// is taken from the file's side.
struct TLogLines {
  std::vector<std::size_t> controlStarts{0};
  std::vector<std::size_t> fileStarts{0};
  std::size_t fileBytes = 0;      // of the file, as far as the control holds it
  std::size_t controlLength = 0;  // of the control's text

  // The bytes of the file up to the start of the line after the one that holds the control's
  // position (the whole loaded file for the last line), and that start in the control.
  std::uint32_t BytesThroughLineOf(std::size_t controlPosition, std::size_t& controlEnd) const;
};

// Turns the file's bytes into the control's text, block by block: every line ends in CR LF and a
// NUL shows as a blank. Keeps the line starts of both forms.
class TLogTextConverter {
 public:
  explicit TLogTextConverter(TLogLines& lines) : lines_(lines) {}
  std::string Convert(const char* bytes, std::size_t count);
  std::size_t ControlLength() const { return controlLength_; }

 private:
  TLogLines& lines_;
  std::size_t controlLength_ = 0;
  bool afterCr_ = false;
};

// Replaces the control's text with the log file (opened for reading only); the number of
// characters loaded, 0 when nothing could be (an empty path, no control, no file). `lines`, when
// given, gets the line starts of what was loaded.
long LoadLogFile(HWND dialog, USHORT control, const char* path, TLogLines* lines = nullptr);

// Selects the 8 x 12 cell of "System Monospaced" into the multi-line edit; false when the face has
// no such cell.
bool SetLogFont(HWND mainWindow, HWND control);

MRESULT EXPENTRY LOGDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2);

}  // namespace planr
