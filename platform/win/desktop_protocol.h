// The frames the programs of a workstation and its desktop server exchange over the desktop's
// Unix-domain socket.
//
// Every frame has one shape: a type, a sequence number, five numbers and two texts. A request
// (HELLO ... REGISTER_MESSAGE) is answered by one REPLY with its sequence number; the server
// never waits for a program, so a program's request is always answered at once. SENT and POSTED
// reach a program at any time; SEND is answered by SEND_DONE only when the receiving program has
// answered its SENT with ANSWER (or is found gone). Lengths are checked on decoding: a frame
// whose texts run past its length is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win::desktop {

enum class FrameType : std::uint16_t {
  Reply = 1,
  Hello,            // a = process id; text = module name -> a = program, b = instance, c = previous instance
  NewWindow,        // a = top-level; text = class, text2 = caption -> a = handle (0: none left)
  SetCaption,       // a = window; text2 = caption (no reply)
  WindowGone,       // a = window (no reply)
  AllWindowsGone,   // (no reply)
  QueryWindow,      // a = window -> a = exists, b = task, c = top-level; text = class, text2 = caption
  FindWindow,       // a = match class, b = match caption, c = program to skip -> a = window
  ListTopLevel,     // -> text = the windows' handles, two bytes each (low byte first)
  Send,             // a = window, b = message, c = wParam, d = lParam -> later SendDone
  Answer,           // seq = the SENT's; a = result (no reply)
  Post,             // a = window, b = message, c = wParam, d = lParam -> a = posted, b = count of posts
                    //   to other programs so far (0: to itself)
  Idle,             // the program has handled what reached it (no reply)
  AtomAdd,          // text -> a = atom
  AtomDelete,       // a = atom -> a = what GlobalDeleteAtom returns
  AtomFind,         // text -> a = atom
  AtomName,         // a = atom -> a = found, text = name
  RegisterMessage,  // text -> a = message number
  MemAlloc,         // a = size, b = flags -> a = handle; text = the file of its bytes
  MemFree,          // a = handle -> a = freed
  MemQuery,         // a = handle -> a = exists, b = size, c = flags; text = file
  MemResize,        // a = handle, b = size, c = flags (GMEM_MODIFY: flags only) -> a = done
  ClipboardSet,     // a = format, b = shared block handle (0 empties the clipboard) -> a = done
  ClipboardGet,     // a = format -> a = block handle
  // From the server.
  Sent,      // seq = the server's; a = window, b = message, c = wParam, d = lParam
  SendDone,  // seq = the SEND's; a = result, b = delivered
  Posted,    // a = window, b = message, c = wParam, d = lParam
  Quiet,     // a = the count of posts to other programs up to which all have been handled
};

struct TFrame {
  FrameType type = FrameType::Reply;
  std::uint32_t seq = 0;
  std::uint64_t a = 0, b = 0, c = 0, d = 0, e = 0;
  std::string text, text2;
};

// The longest frame either side accepts; texts are far shorter (captions are cut to 255).
constexpr std::size_t MAX_FRAME = 1u << 20;
constexpr std::size_t MAX_CAPTION = 255;

// The whole frame, its four-byte length first.
std::string EncodeFrame(const TFrame& frame);
// Takes one frame off the front of buffer when a whole one is there. Sets bad for a frame that
// is too long or malformed (the connection is then dropped).
std::optional<TFrame> DecodeFrame(std::string& buffer, bool& bad);

// Where the desktop of a workstation listens: "<root>/desktop/socket", or an abstract name made
// from the root when that path does not fit a socket address.
std::string SocketNameFor(const std::string& workstationRoot);

// The files of a workstation's desktop: "<root>/desktop/lock", which a starting program holds
// while it connects, and the folder of the shared blocks' bytes.
std::string LockFileFor(const std::string& workstationRoot);
std::string MemoryFolderFor(const std::string& workstationRoot);

// The desktop server's loop (the program kvdesktop, or a forked copy when that is missing): it
// listens on the workstation's socket name and ends when its last program has gone, or when
// none came within ten seconds of its start.
int RunDesktopServer(const std::string& workstationRoot);

}  // namespace win::desktop
