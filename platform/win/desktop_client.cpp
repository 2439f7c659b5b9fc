// This program's connection to its workstation's desktop server: joining (the server started on
// demand), requests and their replies, and the sends and posts other programs make to it.
//
// Invariants: one connection per program, never inherited by a child (close-on-exec); a request
// waits only for its own reply, and whatever else arrives meanwhile is kept in arrival order
// (posts go to the queue at once, sends wait for the next retrieval or send); a send to another
// program serves every send that reaches this one until its own answer comes. When the server
// goes away the program goes on alone: every call answers "not joined".
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/win/core.h"
#include "platform/win/desktop.h"
#include "platform/win/desktop_protocol.h"

namespace win::detail {

namespace {

using desktop::FrameType;
using desktop::TFrame;

constexpr int START_WAIT_MS = 5000;
constexpr int PARTNER_WAIT_MS = 10000;  // a partner that takes longer is left to the presenter
// A send another program has not answered in this time fails (answer 0), so that two programs
// that wait on each other outside a send cannot hang for good.
constexpr int SEND_LIMIT_MS = 60000;

// State of the one connection, shared by the functions below. Disconnect resets most of it but
// leaves nextSeq, serving and inSend alone, so numbering goes on and window procedures still on
// the stack can unwind properly.
struct TDesktopLink {
  int fd = -1;
  WORD program = 0;
  WORD previous = 0;
  // Numbers both the requests of Call and the sends of DesktopSend, so an answer is matched by its
  // number even when the two are interleaved.
  std::uint32_t nextSeq = 1;
  // Bytes received but not yet decoded; may end in the middle of a frame or hold several.
  std::string in;
  std::deque<TFrame> deferredSends;
  // Answers to sends, by sequence number. Sends nest: while an inner DesktopSend waits it may read
  // the answer to an outer one, which finds it here once control returns to it.
  std::map<std::uint32_t, TFrame> finishedSends;
  std::set<std::uint32_t> abandonedSends;  // given up on: their late answers are dropped
  std::uint64_t posts = 0;         // posts made to other programs' windows
  std::uint64_t postsHandled = 0;  // the most the server has said were handled
  // Set when a post arrives and cleared by SayIdle, so the server is told once per batch of posts.
  bool owesIdle = false;
  std::uint64_t postsTaken = 0;  // posts the server has handed this program
  bool serving = false;
  // A depth and not a flag: a window procedure run by ServeSend may itself send, and so serve
  // another send, before it returns.
  int inSend = 0;
};

TDesktopLink& Link() {
  static TDesktopLink link;
  return link;
}

// May be reached from inside Write or ReadFrame, deep under a caller that still holds the link, so
// callers look at link.fd again after reading or serving. Calling it twice does no harm.
void Disconnect() {
  TDesktopLink& link = Link();
  if (link.fd >= 0) close(link.fd);
  link.fd = -1;
  link.program = 0;
  link.in.clear();
  link.deferredSends.clear();
  link.finishedSends.clear();
  link.abandonedSends.clear();
  // The counters belong to one connection. Zeroing them together also ends the wait in
  // DesktopAwaitPartners, which lasts while postsHandled is below posts.
  link.posts = link.postsHandled = link.postsTaken = 0;
  link.owesIdle = false;
}

// Sends the whole frame or drops the connection: after part of a frame the stream would be out of
// step for whatever follows. If 60 of 100 bytes go out, the next round sends the remaining 40 from
// offset 60.
bool Write(const TFrame& frame) {
  TDesktopLink& link = Link();
  if (link.fd < 0) return false;
  std::string bytes = desktop::EncodeFrame(frame);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a server that has gone would raise SIGPIPE and by default
    // end the program; this way it is an ordinary error.
    ssize_t n = send(link.fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      Disconnect();
      return false;
    }
  }
  return true;
}

// The next frame, waiting up to timeoutMs (-1: as long as it takes); nullopt on time-out or when
// the connection is gone.
std::optional<TFrame> ReadFrame(int timeoutMs) {
  TDesktopLink& link = Link();
  // Fixed once, before the loop, so that a frame trickling in by pieces or an interrupted poll
  // doesn't extend the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (link.fd < 0) return std::nullopt;
    bool bad = false;
    // Decoding comes before polling, since one recv can bring several frames; polling first would
    // wait for new bytes while a complete frame already lies in the buffer.
    if (std::optional<TFrame> frame = desktop::DecodeFrame(link.in, bad)) return frame;
    if (bad) {
      Disconnect();
      return std::nullopt;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Clamped at 0 because poll takes a negative time-out as "for ever". With a time-out of 0
      // the socket is still polled once, which DesktopPump relies on.
      wait = static_cast<int>(std::max<long long>(0, left.count()));
    }
    pollfd fd{link.fd, POLLIN, 0};
    int ready = poll(&fd, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    // A time-out leaves the connection open, so a caller that gets nullopt must check link.fd to
    // tell it from a lost server.
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    ssize_t n = recv(link.fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // recv returns 0 when the other end has closed the connection.
    if (n <= 0) {
      Disconnect();
      return std::nullopt;
    }
    link.in.append(buffer, static_cast<std::size_t>(n));
  }
}

void QueueRemotePost(const TFrame& frame) {
  HWND window = WordToHandle<HWND>(static_cast<WORD>(frame.a));
  Link().owesIdle = true;  // also for a window gone meanwhile: its poster waits no longer
  if (Find(window) == nullptr) return;
  MSG msg;
  msg.hwnd = window;
  msg.message = static_cast<UINT>(frame.b);
  msg.wParam = static_cast<WPARAM>(frame.c);
  msg.lParam = static_cast<LPARAM>(frame.d);
  // The time stamp is that of arrival here, not of the post in the other program.
  msg.time = static_cast<DWORD>(Now());
  Core().queue.push_back(msg);
  Link().owesIdle = true;
}

void ServeSend(const TFrame& frame) {
  TDesktopLink& link = Link();
  HWND window = WordToHandle<HWND>(static_cast<WORD>(frame.a));
  // Stays 0 when the window no longer exists; the answer is sent all the same, so the sender need
  // not wait for its time limit.
  LRESULT result = 0;
  ++link.inSend;
  if (Find(window) != nullptr)
    result = SendMessage(window, static_cast<UINT>(frame.b), static_cast<WPARAM>(frame.c), static_cast<LPARAM>(frame.d));
  --link.inSend;
  TFrame answer;
  answer.type = FrameType::Answer;
  // The sender's side matches the answer by this number, so it is returned unchanged.
  answer.seq = frame.seq;
  answer.a = static_cast<std::uint64_t>(result);
  Write(answer);
}

// What the server sent on its own. Sends run now only where Windows would run them.
void TakeIncoming(const TFrame& frame, bool mayServe) {
  TDesktopLink& link = Link();
  switch (frame.type) {
    case FrameType::Posted:
      ++link.postsTaken;
      QueueRemotePost(frame);
      return;
    case FrameType::Sent:
      // mayServe is false while Call waits for a reply: running a window procedure there would
      // re-enter the program in the middle of a request.
      if (mayServe) ServeSend(frame);
      else link.deferredSends.push_back(frame);
      return;
    case FrameType::SendDone:
      // erase returns 0 when the send was not given up on, and then the answer is kept for its
      // DesktopSend. Otherwise the number is forgotten along with the answer.
      if (link.abandonedSends.erase(frame.seq) == 0) link.finishedSends[frame.seq] = frame;
      return;
    // Taking the maximum keeps the count from going back: with 7 recorded, a frame saying 5 leaves
    // 7.
    case FrameType::Quiet: link.postsHandled = std::max(link.postsHandled, frame.a); return;
    default: return;
  }
}

void ServeDeferred() {
  TDesktopLink& link = Link();
  while (!link.deferredSends.empty() && link.fd >= 0) {
    // Copied and removed before it is served, because the window procedure may re-enter this
    // function or lose the connection, which empties the queue.
    TFrame frame = link.deferredSends.front();
    link.deferredSends.pop_front();
    ServeSend(frame);
  }
}

// Sends a request and waits without a time limit for the reply with its number. Posts read
// meanwhile are queued and sends deferred, so no window procedure runs inside. Gives nullopt when
// not joined or when the connection fails.
std::optional<TFrame> Call(TFrame request) {
  TDesktopLink& link = Link();
  if (link.fd < 0) return std::nullopt;
  request.seq = link.nextSeq++;
  if (!Write(request)) return std::nullopt;
  for (;;) {
    std::optional<TFrame> frame = ReadFrame(-1);
    if (!frame) return std::nullopt;
    if (frame->type == FrameType::Reply && frame->seq == request.seq) return frame;
    TakeIncoming(*frame, false);
  }
}

// For notices that expect no reply; silently does nothing when not joined.
void Tell(TFrame frame) {
  if (Link().fd >= 0) Write(frame);
}

int Connect(const std::string& name) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.data(), name.size());
  // A name starting with a zero byte is in Linux's abstract namespace, where the length is part of
  // the name: passing the full structure size would add the trailing zeros and name a different
  // socket.
  socklen_t length = name[0] == '\0' ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())
                                     : static_cast<socklen_t>(sizeof address);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Starts the server detached from this program (its own session, no inherited descriptors, so
// that nobody waits on it for output), as kvdesktop beside the program or as a copy of this one.
void StartServer(const std::string& root) {
  std::string program = win::ProgramDirectory() + "/kvdesktop";
  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    // The middle process exits at once, so the waitpid below returns quickly and the server, no
    // longer this program's child, leaves no zombie behind.
    if (fork() != 0) _exit(0);
    setsid();
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    // Close-on-exec doesn't help if execl fails and the server runs in this copy. A descriptor of
    // the join lock left open here would keep the lock held after the parent closes its own.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execl(program.c_str(), "kvdesktop", root.c_str(), static_cast<char*>(nullptr));
    // Reached when execl fails. _exit skips the exit handlers and buffered output copied from the
    // parent.
    _exit(desktop::RunDesktopServer(root));
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// The executable's file name in upper case, extension included: /opt/demo gives DEMO.
std::string ModuleName() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("PROGRAM") : dos::ToUpperAscii(exe.filename().string());
}

}  // namespace

bool DesktopJoined() { return Link().fd >= 0; }

HWND DesktopNewWindow(bool topLevel, const std::string& className, const std::string& caption) {
  TFrame request;
  request.type = FrameType::NewWindow;
  request.a = topLevel ? 1 : 0;
  request.text = className;
  request.text2 = caption.substr(0, desktop::MAX_CAPTION);
  std::optional<TFrame> reply = Call(request);
  return reply ? WordToHandle<HWND>(static_cast<WORD>(reply->a)) : nullptr;
}

void DesktopWindowGone(HWND window) {
  TFrame frame;
  frame.type = FrameType::WindowGone;
  frame.a = HandleToWord(window);
  Tell(frame);
}

void DesktopAllWindowsGone() {
  TFrame frame;
  frame.type = FrameType::AllWindowsGone;
  Tell(frame);
}

void DesktopCaptionChanged(HWND window, const std::string& caption) {
  TFrame frame;
  frame.type = FrameType::SetCaption;
  frame.a = HandleToWord(window);
  frame.text2 = caption.substr(0, desktop::MAX_CAPTION);
  Tell(frame);
}

std::optional<TRemoteWindow> DesktopQueryWindow(HWND window) {
  TFrame request;
  request.type = FrameType::QueryWindow;
  request.a = HandleToWord(window);
  std::optional<TFrame> reply = Call(request);
  // A reply with a = 0 means there is no such window, reported the same way as not being joined.
  if (!reply || reply->a == 0) return std::nullopt;
  return TRemoteWindow{static_cast<WORD>(reply->b), reply->c != 0, reply->text, reply->text2};
}

HWND DesktopFindWindow(LPCSTR className, LPCSTR caption) {
  TFrame request;
  request.type = FrameType::FindWindow;
  // The two flags keep "any" (nullptr) apart from an empty string, which the text fields alone
  // could not.
  request.a = className != nullptr ? 1 : 0;
  request.b = caption != nullptr ? 1 : 0;
  request.c = Link().program;
  if (className != nullptr) request.text = win::ResourceNameOf(className);
  if (caption != nullptr) request.text2 = caption;
  std::optional<TFrame> reply = Call(request);
  return reply ? WordToHandle<HWND>(static_cast<WORD>(reply->a)) : nullptr;
}

std::vector<HWND> DesktopTopLevelWindows() {
  TFrame request;
  request.type = FrameType::ListTopLevel;
  std::vector<HWND> out;
  if (std::optional<TFrame> reply = Call(request)) {
    // Two bytes per handle, low byte first: 0x34 0x12 gives 0x1234. The casts to unsigned char
    // stop a byte such as 0x80 from being sign-extended into the high half.
    for (std::size_t i = 0; i + 1 < reply->text.size(); i += 2)
      out.push_back(WordToHandle<HWND>(static_cast<WORD>(static_cast<unsigned char>(reply->text[i]) |
                                                         (static_cast<unsigned char>(reply->text[i + 1]) << 8))));
  }
  return out;
}

// Doesn't use Call, because the partner may need to send back to this program before it can
// answer; those sends are served while waiting. On failure result is 0.
bool DesktopSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  TDesktopLink& link = Link();
  result = 0;
  if (link.fd < 0) return false;
  TFrame request;
  request.type = FrameType::Send;
  request.seq = link.nextSeq++;
  request.a = HandleToWord(window);
  request.b = message;
  request.c = static_cast<std::uint64_t>(wParam);
  request.d = static_cast<std::uint64_t>(lParam);
  if (!Write(request)) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SEND_LIMIT_MS);
  for (;;) {
    // Runs before the lookup, as serving may nest another DesktopSend that reads and stores the
    // answer awaited here.
    ServeDeferred();
    auto done = link.finishedSends.find(request.seq);
    if (done != link.finishedSends.end()) {
      result = static_cast<LRESULT>(done->second.a);
      bool delivered = done->second.b != 0;
      link.finishedSends.erase(done);
      return delivered;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::optional<TFrame> frame = left.count() > 0 ? ReadFrame(static_cast<int>(left.count())) : std::nullopt;
    if (!frame) {
      // After a lost connection there is nothing to mark: no late answer can come, and Disconnect
      // has emptied the set.
      if (link.fd >= 0) link.abandonedSends.insert(request.seq);
      return false;
    }
    TakeIncoming(*frame, true);
  }
}

bool DesktopPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TFrame request;
  request.type = FrameType::Post;
  request.a = HandleToWord(window);
  request.b = message;
  request.c = static_cast<std::uint64_t>(wParam);
  request.d = static_cast<std::uint64_t>(lParam);
  std::optional<TFrame> reply = Call(request);
  if (!reply || reply->a == 0) return false;
  // Records the count that postsHandled must reach before DesktopAwaitPartners stops waiting; a
  // count of 0 leaves the earlier one in place.
  if (reply->b != 0) Link().posts = reply->b;
  return true;
}

bool DesktopInSend() { return Link().inSend > 0; }

void DesktopPump() {
  TDesktopLink& link = Link();
  if (link.fd < 0) return;
  // Sends deferred during requests are older than what is still in the socket, so they go first.
  ServeDeferred();
  while (std::optional<TFrame> frame = ReadFrame(0)) TakeIncoming(*frame, true);
}

namespace {

void SayIdle() {
  TDesktopLink& link = Link();
  if (!link.owesIdle) return;
  link.owesIdle = false;
  TFrame idle;
  idle.type = FrameType::Idle;
  // Names how many posts are covered, so that one still on its way is not taken for handled: after
  // 3 taken posts the server hears 3, even if a fourth is under way.
  idle.a = link.postsTaken;
  Tell(idle);
}

// Waits for one frame; true when it was a send or a post for this program.
bool TakeOne(int timeoutMs) {
  std::optional<TFrame> frame = ReadFrame(timeoutMs);
  if (!frame) return false;
  TakeIncoming(*frame, true);
  // Other frames are processed too but give false, so callers that loop check their condition
  // again.
  return frame->type == FrameType::Posted || frame->type == FrameType::Sent;
}

}  // namespace

bool DesktopAwaitPartners(WaitKind kind) {
  TDesktopLink& link = Link();
  if (link.fd < 0 || kind == WaitKind::Peek) return false;
  // Said before waiting: a partner may itself be waiting for this program to handle its posts, and
  // both would otherwise sit out the time limit.
  SayIdle();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PARTNER_WAIT_MS);
  // With 3 posts made and 2 handled this waits; a Quiet frame carrying 3 ends it with false,
  // whereas a send or post arriving first ends it with true.
  while (link.fd >= 0 && link.postsHandled < link.posts) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // Without this, the next retrieval would wait the full time again for the same posts.
      link.postsHandled = link.posts;  // given up on: the presenter decides
      return false;
    }
    if (TakeOne(static_cast<int>(left.count()))) return true;
  }
  return false;
}

bool DesktopServeIdle() {
  TDesktopLink& link = Link();
  if (link.fd < 0 || !link.serving) return false;
  SayIdle();
  // Waits with no time limit; a frame that is neither a send nor a post keeps it waiting, and a
  // lost connection ends it.
  while (link.fd >= 0)
    if (TakeOne(-1)) return true;
  return false;
}

void DesktopWaitUpTo(std::uint64_t milliseconds) {
  if (Link().fd < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  SayIdle();
  // Capped at 2^30 ms, about 12 days, so the value fits an int. Returns after one frame of
  // whatever type, so the wait may be shorter than asked.
  TakeOne(static_cast<int>(std::min<std::uint64_t>(milliseconds, 1u << 30)));
}

WORD DesktopTask() { return Link().program; }

std::optional<ATOM> DesktopAtomAdd(const std::string& name) {
  TFrame request;
  request.type = FrameType::AtomAdd;
  request.text = name;
  std::optional<TFrame> reply = Call(request);
  // nullopt means no reply came, which the caller can tell from a 0 that the server answered.
  if (!reply) return std::nullopt;
  return static_cast<ATOM>(reply->a);
}

std::optional<ATOM> DesktopAtomDelete(ATOM atom) {
  TFrame request;
  request.type = FrameType::AtomDelete;
  request.a = atom;
  std::optional<TFrame> reply = Call(request);
  if (!reply) return std::nullopt;
  return static_cast<ATOM>(reply->a);
}

std::optional<ATOM> DesktopAtomFind(const std::string& name) {
  TFrame request;
  request.type = FrameType::AtomFind;
  request.text = name;
  std::optional<TFrame> reply = Call(request);
  if (!reply) return std::nullopt;
  return static_cast<ATOM>(reply->a);
}

std::optional<std::string> DesktopAtomName(ATOM atom) {
  TFrame request;
  request.type = FrameType::AtomName;
  request.a = atom;
  std::optional<TFrame> reply = Call(request);
  if (!reply || reply->a == 0) return std::nullopt;
  return reply->text;
}

std::optional<UINT> DesktopRegisterMessage(const std::string& name) {
  TFrame request;
  request.type = FrameType::RegisterMessage;
  request.text = name;
  std::optional<TFrame> reply = Call(request);
  if (!reply) return std::nullopt;
  return static_cast<UINT>(reply->a);
}

namespace {
// For a query the size and flags come from the server, as another program may have allocated the
// block; DesktopMemAlloc instead repeats what was asked for and takes the handle from the reply.
std::optional<TSharedBlockInfo> BlockFrom(const std::optional<TFrame>& reply, WORD handle) {
  if (!reply || reply->a == 0) return std::nullopt;
  return TSharedBlockInfo{handle, static_cast<DWORD>(reply->b), static_cast<UINT>(reply->c), reply->text};
}
}  // namespace

std::optional<TSharedBlockInfo> DesktopMemAlloc(DWORD size, UINT flags) {
  TFrame request;
  request.type = FrameType::MemAlloc;
  request.a = size;
  request.b = flags;
  std::optional<TFrame> reply = Call(request);
  if (!reply || reply->a == 0) return std::nullopt;
  return TSharedBlockInfo{static_cast<WORD>(reply->a), size, flags, reply->text};
}

std::optional<TSharedBlockInfo> DesktopMemQuery(WORD handle) {
  TFrame request;
  request.type = FrameType::MemQuery;
  request.a = handle;
  return BlockFrom(Call(request), handle);
}

bool DesktopMemFree(WORD handle) {
  TFrame request;
  request.type = FrameType::MemFree;
  request.a = handle;
  std::optional<TFrame> reply = Call(request);
  return reply && reply->a != 0;
}

bool DesktopMemResize(WORD handle, DWORD size, UINT flags) {
  TFrame request;
  request.type = FrameType::MemResize;
  request.a = handle;
  request.b = size;
  request.c = flags;
  std::optional<TFrame> reply = Call(request);
  return reply && reply->a != 0;
}

bool DesktopClipboardSet(UINT format, WORD block) {
  TFrame request;
  request.type = FrameType::ClipboardSet;
  request.a = format;
  request.b = block;
  std::optional<TFrame> reply = Call(request);
  return reply && reply->a != 0;
}

WORD DesktopClipboardGet(UINT format) {
  TFrame request;
  request.type = FrameType::ClipboardGet;
  request.a = format;
  std::optional<TFrame> reply = Call(request);
  // 0 stands both for no block and for not being joined.
  return reply ? static_cast<WORD>(reply->a) : 0;
}

}  // namespace win::detail

namespace win {

using namespace win::detail;

// Returns true at once when already joined. Otherwise it tries a running server first, and if none
// answers starts one and retries every 5 ms until START_WAIT_MS has passed.
bool JoinDesktop() {
  TDesktopLink& link = Link();
  if (link.fd >= 0) return true;
  std::string root = dos::WorkstationRoot().string();
  std::error_code error;
  // The error code overload doesn't throw; if the directory can't be made, the failure shows as a
  // false result from the attempts below.
  std::filesystem::create_directories(root + "/desktop", error);
  std::string name = desktop::SocketNameFor(root);
  // The lock keeps a server that is about to end from ending under a program that connects.
  int lock = open(desktop::LockFileFor(root).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) flock(lock, LOCK_EX);
  int fd = Connect(name);
  if (fd < 0) {
    StartServer(root);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_WAIT_MS);
    while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      fd = Connect(name);
    }
  }
  if (fd >= 0) {
    // Must be set before Call, which refuses to send without a descriptor. If the connection
    // breaks during Hello, Disconnect sets it back to -1 and the function returns false.
    link.fd = fd;
    TFrame hello;
    hello.type = FrameType::Hello;
    hello.a = static_cast<std::uint64_t>(getpid());
    hello.text = ModuleName();
    std::optional<TFrame> reply = Call(hello);
    if (reply) {
      link.program = static_cast<WORD>(reply->a);
      link.previous = static_cast<WORD>(reply->c);
    }
  }
  // Closing the descriptor releases the lock, held until here so that it covers the Hello exchange
  // as well as the connect.
  if (lock >= 0) close(lock);
  return link.fd >= 0;
}

void LeaveDesktop() { Disconnect(); }

HINSTANCE PreviousInstance() { return WordToHandle<HINSTANCE>(Link().previous); }

void ServeOtherProgramsWhenIdle(bool serve) { Link().serving = serve; }

// Reports posts taken so far without waiting for a message retrieval; sends nothing if none
// arrived since the last report.
void TellPostsHandled() {
  if (Link().fd >= 0) SayIdle();
}

}  // namespace win
