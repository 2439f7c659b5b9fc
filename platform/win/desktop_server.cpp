// The desktop server: the one owner of a workstation's window handles, top-level windows, global
// atoms and registered messages, DDE-shared blocks and clipboard, and the router of sends and
// posts between its programs.
//
// Invariants: a handle names at most one live window or shared block on the workstation and
// is never 0 or 0xFFFF; every SEND gets exactly one SEND_DONE (delivered 0 when the receiver is
// unknown, is the sender itself, or goes away first); a program found gone (its socket closed,
// or its process no longer there) is reaped at once: its windows, its shared blocks and its atom
// references go, and whoever waited on it is answered. The server never blocks on a program: its
// writes are buffered and sent as the socket takes them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/win/desktop_protocol.h"

namespace win::desktop {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t FIRST_ATOM = 0xC000;
constexpr std::uint64_t ATOM_LIMIT = 0xFFFF;
constexpr std::uint64_t FIRST_SHARED_BLOCK = 0x8000;  // programs number their own blocks below
// This bound is exclusive: blocks get handles 0x8000 to 0xFFEF.
constexpr std::uint64_t SHARED_BLOCK_LIMIT = 0xFFF0;
constexpr std::uint64_t GMEM_MODIFY_FLAG = 0x0080;
constexpr std::uint64_t MAX_BLOCK = 16u * 1024u * 1024u;
constexpr int FIRST_PROGRAM_WAIT_MS = 10000;
// What may wait unread for a program that does not read: past it a post fails, as a full queue
// made PostMessage fail.
constexpr std::size_t MAX_UNREAD = 1u << 20;

// One connection. The record exists from the accept on, so until HELLO arrives pid is 0 and module
// is empty.
struct TProgram {
  int fd = -1;
  pid_t pid = 0;
  std::string module;
  std::uint16_t id = 0;
  // in gathers received bytes until a frame is whole; out holds encoded frames, or the rest of
  // one, that the socket has not taken yet.
  std::string in, out;
  bool greeted = false;
  // Programs that posted here, each with the number of my posts its latest one was: an IDLE covers
  // only the posts the program had taken when it said it.
  std::map<std::uint16_t, std::uint64_t> waitingOnMe;
  // Posts a program makes to itself count here too, since it takes them from the same stream and
  // its IDLE is compared with this number.
  std::uint64_t postedIn = 0;           // posts written to this program
  // Counts programs, not posts: it equals the number of other programs whose waitingOnMe holds
  // this one's id.
  int busyPartners = 0;                 // programs I posted to that have not been idle since
  std::uint64_t posts = 0;              // posts to other programs, counted for Quiet
};

struct TWindow {
  std::uint16_t program = 0;
  bool topLevel = false;
  std::string className, caption;
};

struct TAtom {
  std::string name;
  // A count that reaches zero is erased, so an empty map means that no program holds the atom.
  std::map<std::uint16_t, int> references;  // by program
  bool message = false;                     // registered messages stay
};

struct TSharedBlock {
  std::uint16_t owner = 0;
  std::uint64_t size = 0, flags = 0;
  std::string file;
};

// A SEND that waits for its ANSWER, stored under the server's own number. fromSeq keeps the
// sender's number, which SEND_DONE must carry back.
struct TPendingSend {
  std::uint16_t from = 0, to = 0;
  std::uint32_t fromSeq = 0;
};

// One thread runs everything: Run polls, ReadFrom gathers bytes, HandleFrames cuts them into
// frames, and Handle calls the handler, which answers through Reply or Write. Programs leave
// through Reap alone, and no handler calls it, so the TProgram reference a handler receives stays
// valid until it returns. The maps refer to programs by id, never by pointer.
class TDesktopServer {
 public:
  TDesktopServer(int listener, std::string lockFile, std::string memoryFolder)
      : listener_(listener), lockFile_(std::move(lockFile)), memoryFolder_(std::move(memoryFolder)) {}

  int Run(const std::string& socketName) {
    std::error_code error;
    fs::remove_all(memoryFolder_, error);  // blocks of an earlier server that died
    fs::create_directories(memoryFolder_, error);
    bool hadProgram = false;
    for (;;) {
      // The poll set is rebuilt each round because programs come and go. order[i - 1] is the
      // program of fds[i], as fds[0] is the listener.
      std::vector<pollfd> fds;
      fds.push_back(pollfd{listener_, POLLIN, 0});
      std::vector<std::uint16_t> order;
      for (auto& [id, program] : programs_) {
        short events = POLLIN;
        // POLLOUT is asked for only while bytes wait; an idle socket is nearly always writable and
        // would make the loop spin.
        if (!program.out.empty()) events |= POLLOUT;
        fds.push_back(pollfd{program.fd, events, 0});
        order.push_back(id);
      }
      int timeout = hadProgram ? -1 : FIRST_PROGRAM_WAIT_MS;
      int ready = poll(fds.data(), fds.size(), timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0 && programs_.empty()) {
        if (MayEnd(socketName)) return 0;
        continue;
      }
      // Hang-ups first, so a query in this round already finds the dead program gone.
      for (std::size_t i = 1; i < fds.size(); ++i)
        if ((fds[i].revents & (POLLHUP | POLLERR)) && !(fds[i].revents & POLLIN)) Reap(order[i - 1]);
      // Each program is looked up by id again, because handling one program's frames can reap
      // another. A hang-up with data still to read comes here too: ReadFrom takes the data, then
      // finds the end and reaps.
      for (std::size_t i = 1; i < fds.size(); ++i) {
        auto it = programs_.find(order[i - 1]);
        if (it == programs_.end()) continue;
        if (fds[i].revents & POLLIN) ReadFrom(it->second);
        // ReadFrom may have reaped this program, which leaves the old iterator unusable.
        it = programs_.find(order[i - 1]);
        if (it != programs_.end() && (fds[i].revents & POLLOUT)) Flush(it->second);
      }
      // New programs are accepted after both passes, so an id freed in this round cannot be given
      // to a newcomer while order still lists it.
      if (fds[0].revents & POLLIN) {
        Accept();
        hadProgram = hadProgram || !programs_.empty();
      }
      if (hadProgram && programs_.empty() && MayEnd(socketName)) return 0;
    }
  }

 private:
  // Ends only while no program is connecting: a starting program holds the lock from its first
  // connect to its greeting.
  bool MayEnd(const std::string& socketName) {
    int lock = open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) flock(lock, LOCK_EX);
    pollfd pending{listener_, POLLIN, 0};
    // A zero timeout only asks whether a connection is queued on the listener; it neither waits
    // nor takes it.
    bool connecting = poll(&pending, 1, 0) > 0;
    if (!connecting) {
      // Only a path leaves a file to remove. An abstract name begins with a zero byte and
      // disappears when the listener is closed.
      if (!socketName.empty() && socketName[0] != '\0') unlink(socketName.c_str());
      std::error_code error;
      fs::remove_all(memoryFolder_, error);
    }
    if (lock >= 0) close(lock);
    if (connecting) Accept();
    return !connecting;
  }

  // Takes every queued connection; the listener does not block, so accept4 fails once the queue is
  // empty. The accepted sockets do not block either, which the loops in ReadFrom and Flush need in
  // order to end.
  void Accept() {
    for (;;) {
      int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      // Only the user's own programs share the desktop (an abstract name is open to every user).
      ucred peer{};
      socklen_t size = sizeof peer;
      if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        close(fd);
        continue;
      }
      std::uint16_t id = NextProgramId();
      // Id 0 means that no number is free, so the connection is closed without a frame.
      if (id == 0) {
        close(fd);
        continue;
      }
      TProgram program;
      program.fd = fd;
      program.id = id;
      programs_[id] = std::move(program);
    }
  }

  // Numbers run from 1 to 0xFFFE and then start again at 1, skipping those in use. Going round
  // this way keeps the id of an ended program unused for as long as possible. The loop tries each
  // value once before it gives up with 0.
  std::uint16_t NextProgramId() {
    for (int tries = 0; tries < 0xFFFE; ++tries) {
      std::uint16_t id = nextProgram_++;
      if (nextProgram_ == 0 || nextProgram_ == 0xFFFF) nextProgram_ = 1;
      if (id != 0 && id != 0xFFFF && programs_.count(id) == 0) return id;
    }
    return 0;
  }

  void ReadFrom(TProgram& program) {
    // The id is copied because program refers to a map entry that HandleFrames may erase.
    std::uint16_t id = program.id;
    char buffer[65536];
    for (;;) {
      ssize_t n = recv(program.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        program.in.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      // The end of the stream or a real error. Whole frames that arrived before it are handled
      // first, so a program's last requests still count. If HandleFrames has already reaped the
      // program, the second Reap finds nothing and returns.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        HandleFrames(id);
        Reap(id);
        return;
      }
      // An interrupted recv passes both tests and is simply tried again.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    }
    HandleFrames(id);
  }

  void HandleFrames(std::uint16_t id) {
    for (;;) {
      auto it = programs_.find(id);
      if (it == programs_.end()) return;
      bool bad = false;
      std::optional<TFrame> frame = DecodeFrame(it->second.in, bad);
      // After a malformed frame there is no telling where the next one starts, so the connection
      // is given up.
      if (bad) {
        Reap(id);
        return;
      }
      if (!frame) return;
      // Whoever is gone is reaped before anything is looked up or routed, the sender included
      // (its last frames are still handled, then its hang-up ends it).
      ReapVanished();
      // ReapVanished may have erased this very program, so the iterator is fetched anew. The frame
      // is a separate copy and outlives the erased buffer.
      it = programs_.find(id);
      if (it == programs_.end()) return;
      Handle(it->second, *frame);
    }
  }

  // Frames to a program go through its out buffer, which keeps them in the order they were
  // written. A failed send does not reap here, so callers may write while they walk programs_ or
  // pending_.
  void Write(TProgram& program, const TFrame& frame) {
    program.out += EncodeFrame(frame);
    Flush(program);
  }

  // send may take only part of the buffer; the sent front is cut off and the rest waits for the
  // POLLOUT that Run then asks for.
  void Flush(TProgram& program) {
    while (!program.out.empty()) {
      ssize_t n = send(program.fd, program.out.data(), program.out.size(), MSG_NOSIGNAL);
      if (n > 0) {
        program.out.erase(0, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return;  // the socket is full (or broken: its hang-up reaps the program)
    }
  }

  // Handlers fill in only what they found. Fields left at zero tell the program "none" or
  // "failed".
  void Reply(TProgram& program, const TFrame& request, TFrame reply) {
    reply.type = FrameType::Reply;
    reply.seq = request.seq;
    Write(program, reply);
  }

  // Programs whose process is gone, found before their hang-up is seen.
  void ReapVanished() {
    // The ids are collected first because Reap erases from the map being walked. Signal 0 only
    // tests whether the process exists, and a pid of 0 is passed over because kill would take it
    // as the server's own process group.
    std::vector<std::uint16_t> gone;
    for (auto& [id, program] : programs_)
      if (program.pid > 0 && kill(program.pid, 0) != 0 && errno == ESRCH) gone.push_back(id);
    for (std::uint16_t id : gone) Reap(id);
  }

  // Returns null for an unknown window. Otherwise the pointer stays valid until that program is
  // reaped, since map entries do not move when others are added or removed.
  TProgram* ProgramOf(std::uint64_t handle) {
    auto it = windows_.find(static_cast<std::uint16_t>(handle));
    if (it == windows_.end()) return nullptr;
    auto program = programs_.find(it->second.program);
    return program != programs_.end() ? &program->second : nullptr;
  }

  using THandler = void (TDesktopServer::*)(TProgram&, const TFrame&);

  void Handle(TProgram& program, const TFrame& frame) {
    static const std::map<FrameType, THandler> HANDLERS = {
        {FrameType::Hello, &TDesktopServer::Greet},
        {FrameType::NewWindow, &TDesktopServer::NewWindow},
        {FrameType::SetCaption, &TDesktopServer::SetCaption},
        {FrameType::WindowGone, &TDesktopServer::WindowGone},
        {FrameType::AllWindowsGone, &TDesktopServer::AllWindowsGone},
        {FrameType::QueryWindow, &TDesktopServer::QueryWindow},
        {FrameType::FindWindow, &TDesktopServer::FindWindow},
        {FrameType::ListTopLevel, &TDesktopServer::ListTopLevel},
        {FrameType::Send, &TDesktopServer::Send},
        {FrameType::Answer, &TDesktopServer::Answer},
        {FrameType::Post, &TDesktopServer::Post},
        {FrameType::Idle, &TDesktopServer::Idled},
        {FrameType::AtomAdd, &TDesktopServer::AtomAdd},
        {FrameType::RegisterMessage, &TDesktopServer::RegisterMessage},
        {FrameType::AtomDelete, &TDesktopServer::AtomDelete},
        {FrameType::AtomFind, &TDesktopServer::AtomFind},
        {FrameType::AtomName, &TDesktopServer::AtomName},
        {FrameType::MemAlloc, &TDesktopServer::MemAlloc},
        {FrameType::MemFree, &TDesktopServer::MemFree},
        {FrameType::MemQuery, &TDesktopServer::MemQuery},
        {FrameType::MemResize, &TDesktopServer::MemResize},
        {FrameType::ClipboardSet, &TDesktopServer::ClipboardSet},
        {FrameType::ClipboardGet, &TDesktopServer::ClipboardGet},
    };
    auto it = HANDLERS.find(frame.type);
    if (it != HANDLERS.end()) (this->*(it->second))(program, frame);  // other types: ignored
  }

  void SetCaption(TProgram& program, const TFrame& frame) {
    auto it = windows_.find(static_cast<std::uint16_t>(frame.a));
    // A program can change the captions of its own windows only; for another's window, or an
    // unknown one, nothing happens and nothing is sent.
    if (it != windows_.end() && it->second.program == program.id) it->second.caption = frame.text2.substr(0, MAX_CAPTION);
  }

  // Sends already passed on for this window stay pending: they are kept by program, so they end
  // with its ANSWER or when it is reaped.
  void WindowGone(TProgram& program, const TFrame& frame) {
    auto it = windows_.find(static_cast<std::uint16_t>(frame.a));
    if (it != windows_.end() && it->second.program == program.id) windows_.erase(it);
  }

  void AllWindowsGone(TProgram& program, const TFrame&) { ForgetWindowsOf(program.id); }

  void Idled(TProgram& program, const TFrame& frame) { Idle(program.id, frame.a); }

  // Looks a name up without taking a reference. AddName stores no name twice, ignoring case, so at
  // most one entry matches; 0 means none.
  void AtomFind(TProgram& program, const TFrame& frame) {
    TFrame reply;
    for (auto& [atom, entry] : atoms_)
      if (dos::EqualsIgnoreCase(entry.name, frame.text)) reply.a = atom;
    Reply(program, frame, reply);
  }

  void AtomName(TProgram& program, const TFrame& frame) {
    TFrame reply;
    auto it = atoms_.find(static_cast<std::uint16_t>(frame.a));
    if (it != atoms_.end()) {
      reply.a = 1;
      reply.text = it->second.name;
    }
    Reply(program, frame, reply);
  }

  // The owner is not compared, so a program that was handed a block can free it, as DDE partners
  // do. A clipboard entry may go on naming the freed block; ClipboardGet checks for that.
  void MemFree(TProgram& program, const TFrame& frame) {
    TFrame reply;
    reply.a = FreeBlock(static_cast<std::uint16_t>(frame.a)) ? 1 : 0;
    Reply(program, frame, reply);
  }

  void MemQuery(TProgram& program, const TFrame& frame) {
    TFrame reply;
    auto it = blocks_.find(static_cast<std::uint16_t>(frame.a));
    if (it != blocks_.end()) {
      reply.a = 1;
      reply.b = it->second.size;
      reply.c = it->second.flags;
      reply.text = it->second.file;
    }
    Reply(program, frame, reply);
  }

  void ClipboardSet(TProgram& program, const TFrame& frame) {
    // Block 0 clears every format, whatever format the frame names. Any other block replaces the
    // entry of that one format, and the block it displaces is not freed.
    if (frame.b == 0) clipboard_.clear();
    else clipboard_[frame.a] = frame.b;
    TFrame reply;
    reply.a = 1;
    Reply(program, frame, reply);
  }

  void ClipboardGet(TProgram& program, const TFrame& frame) {
    TFrame reply;
    auto it = clipboard_.find(frame.a);
    // An entry can outlast its block, so a handle that names no live block is answered as 0.
    if (it != clipboard_.end() && blocks_.count(static_cast<std::uint16_t>(it->second)) != 0) reply.a = it->second;
    Reply(program, frame, reply);
  }

  void Greet(TProgram& program, const TFrame& frame) {
    program.pid = static_cast<pid_t>(frame.a);
    program.module = frame.text;
    program.greeted = true;
    TFrame reply;
    reply.a = program.id;
    reply.b = program.id;
    // Programs are walked by rising id and each match overwrites the last, so the highest one
    // wins: with the module already running as 2 and 5, program 7 gets c = 5. Connections that
    // have not sent HELLO are passed over.
    for (auto& [id, other] : programs_)
      if (id != program.id && other.greeted && dos::EqualsIgnoreCase(other.module, program.module)) reply.c = id;
    Reply(program, frame, reply);
  }

  // Searches from next, going round the range first to limit - 1, so that a freed handle is not
  // given out again at once. After block 0xFFEF, next + 1 is 0xFFF0, which reaches the limit, and
  // the search goes on at 0x8000. Returns 0 when every value is taken.
  std::uint16_t NewHandle(std::uint16_t& next, std::uint16_t first, std::uint16_t limit,
                          const std::function<bool(std::uint16_t)>& taken) {
    for (int tries = 0; tries < limit - first; ++tries) {
      std::uint16_t value = next;
      next = static_cast<std::uint16_t>(next + 1 >= limit ? first : next + 1);
      if (!taken(value)) return value;
    }
    return 0;
  }

  void NewWindow(TProgram& program, const TFrame& frame) {
    TFrame reply;
    std::uint16_t handle = NewHandle(nextWindow_, 1, 0xFFFF, [&](std::uint16_t h) { return windows_.count(h) != 0; });
    if (handle != 0) {
      TWindow window;
      window.program = program.id;
      window.topLevel = frame.a != 0;
      window.className = frame.text;
      window.caption = frame.text2.substr(0, MAX_CAPTION);
      windows_[handle] = window;
      reply.a = handle;
    }
    Reply(program, frame, reply);
  }

  void ForgetWindowsOf(std::uint16_t id) {
    for (auto it = windows_.begin(); it != windows_.end();)
      it = it->second.program == id ? windows_.erase(it) : std::next(it);
  }

  void QueryWindow(TProgram& program, const TFrame& frame) {
    TFrame reply;
    auto it = windows_.find(static_cast<std::uint16_t>(frame.a));
    if (it != windows_.end()) {
      reply.a = 1;
      reply.b = it->second.program;
      reply.c = it->second.topLevel ? 1 : 0;
      reply.text = it->second.className;
      reply.text2 = it->second.caption;
    }
    Reply(program, frame, reply);
  }

  // Answers with the lowest matching handle, or 0. Class names are compared without regard to
  // case, captions exactly. Program ids start at 1, so c = 0 skips nobody.
  void FindWindow(TProgram& program, const TFrame& frame) {
    TFrame reply;
    for (auto& [handle, window] : windows_) {
      if (!window.topLevel || window.program == frame.c) continue;
      if (frame.a != 0 && !dos::EqualsIgnoreCase(window.className, frame.text)) continue;
      if (frame.b != 0 && window.caption != frame.text2) continue;
      reply.a = handle;
      break;
    }
    Reply(program, frame, reply);
  }

  void ListTopLevel(TProgram& program, const TFrame& frame) {
    TFrame reply;
    for (auto& [handle, window] : windows_) {
      if (!window.topLevel) continue;
      // Handle 0x0102 becomes the bytes 02 01. Even 65534 windows need only 131068 bytes, well
      // within MAX_FRAME.
      reply.text += static_cast<char>(handle & 0xFF);
      reply.text += static_cast<char>(handle >> 8);
    }
    Reply(program, frame, reply);
  }

  // Passes the message to the window's program and returns without an answer to the sender, whose
  // SEND_DONE follows from Answer or Reap. Meanwhile the server goes on serving, so the receiver
  // can make requests or sends of its own before it answers.
  void Send(TProgram& program, const TFrame& frame) {
    TProgram* target = ProgramOf(frame.a);
    // No such window, or one of the sender's own: SEND_DONE goes back at once with result and
    // delivered both 0.
    if (target == nullptr || target->id == program.id) {
      TFrame done;
      done.type = FrameType::SendDone;
      done.seq = frame.seq;
      return Write(program, done);
    }
    // The server numbers sends itself because two programs may use the same number. If programs 1
    // and 2 both send with number 7, the receiver sees two different ones, and each sender still
    // gets its 7 back.
    std::uint32_t seq = ++nextSend_;
    pending_[seq] = TPendingSend{program.id, target->id, frame.seq};
    TFrame sent = frame;
    sent.type = FrameType::Sent;
    sent.seq = seq;
    Write(*target, sent);
  }

  void Answer(TProgram& program, const TFrame& frame) {
    auto it = pending_.find(frame.seq);
    // Only the program the message went to may answer it. Erasing the entry below makes a second
    // ANSWER with the same number find nothing, so the sender gets one SEND_DONE.
    if (it == pending_.end() || it->second.to != program.id) return;
    TPendingSend send = it->second;
    pending_.erase(it);
    auto from = programs_.find(send.from);
    if (from == programs_.end()) return;
    TFrame done;
    done.type = FrameType::SendDone;
    done.seq = send.fromSeq;
    done.a = frame.a;
    done.b = 1;
    Write(from->second, done);
  }

  void Post(TProgram& program, const TFrame& frame) {
    TFrame reply;
    TProgram* target = ProgramOf(frame.a);
    // The test comes before the frame is added, so the buffer may pass the limit by one frame.
    // Replies and sends are not held back by it.
    if (target != nullptr && target->out.size() < MAX_UNREAD) {
      TFrame posted = frame;
      posted.type = FrameType::Posted;
      posted.seq = 0;
      Write(*target, posted);
      ++target->postedIn;
      reply.a = 1;
      if (target->id != program.id) {
        reply.b = ++program.posts;
        // Only the newest post is remembered, and the target is counted once however many posts it
        // gets. After three posts from A to B, where B had none before, B holds 3 for A and A has
        // one busy partner.
        auto [entry, added] = target->waitingOnMe.insert_or_assign(program.id, target->postedIn);
        (void)entry;
        if (added) ++program.busyPartners;
      }
    }
    Reply(program, frame, reply);
  }

  // What the program got, up to its `taken`-th post, has been handled: those who posted to it hear
  // of it once they wait on nobody else. A later post still waits for the program's next IDLE.
  void Idle(std::uint16_t id, std::uint64_t taken) {
    auto it = programs_.find(id);
    if (it == programs_.end()) return;
    std::vector<std::uint16_t> waiting;
    for (auto entry = it->second.waitingOnMe.begin(); entry != it->second.waitingOnMe.end();) {
      // An IDLE that covers 2 posts leaves an entry of 3 in place; one that covers 3 removes it.
      if (entry->second > taken) {
        ++entry;
        continue;
      }
      waiting.push_back(entry->first);
      entry = it->second.waitingOnMe.erase(entry);
    }
    for (std::uint16_t other : waiting) {
      auto partner = programs_.find(other);
      if (partner == programs_.end()) continue;
      // Each removed entry was counted once in Post, so zero means that no other program still has
      // an unhandled post from this one. That is why the total in posts can be reported below,
      // although the IDLE came from a single partner.
      if (--partner->second.busyPartners <= 0) {
        partner->second.busyPartners = 0;
        TFrame quiet;
        quiet.type = FrameType::Quiet;
        quiet.a = partner->second.posts;  // every post up to this one has been handled
        Write(partner->second, quiet);
      }
    }
  }

  void AtomAdd(TProgram& program, const TFrame& frame) { AddName(program, frame, false); }
  void RegisterMessage(TProgram& program, const TFrame& frame) { AddName(program, frame, true); }

  // Atoms and registered messages share one table; a registered message is never deleted.
  void AddName(TProgram& program, const TFrame& frame, bool message) {
    TFrame reply;
    // An empty name or one of more than 255 bytes is refused with 0.
    if (!frame.text.empty() && frame.text.size() <= 255) {
      for (auto& [atom, entry] : atoms_)
        if (dos::EqualsIgnoreCase(entry.name, frame.text)) reply.a = atom;
      // nextAtom_ only grows, so the number of a deleted atom is never given to another name. New
      // names get 0xC000 to 0xFFFE; after that only names already in the table are answered.
      if (reply.a == 0 && nextAtom_ < ATOM_LIMIT) {
        reply.a = nextAtom_++;
        atoms_[static_cast<std::uint16_t>(reply.a)].name = frame.text;
      }
      if (reply.a != 0) {
        TAtom& entry = atoms_[static_cast<std::uint16_t>(reply.a)];
        // A name may be both: a registered message that is also added as an atom keeps its number
        // and gains references, yet stays when they are gone.
        if (message) entry.message = true;
        else ++entry.references[program.id];
      }
    }
    Reply(program, frame, reply);
  }

  void AtomDelete(TProgram& program, const TFrame& frame) {
    TFrame reply;
    auto atom = static_cast<std::uint16_t>(frame.a);
    auto it = atoms_.find(atom);
    if (it == atoms_.end()) {
      // As with GlobalDeleteAtom, 0 means success and the atom itself means failure: an unknown
      // 0xC005 comes back as 0xC005. Numbers below 0xC000 are not in the table and are answered
      // with 0.
      reply.a = atom < FIRST_ATOM ? 0 : atom;
      return Reply(program, frame, reply);
    }
    // A program can only give back what it took; another's reference is not its to drop.
    auto mine = it->second.references.find(program.id);
    if (mine != it->second.references.end()) {
      if (--mine->second <= 0) it->second.references.erase(mine);
    } else if (!it->second.references.empty()) {
      auto first = it->second.references.begin();
      if (--first->second <= 0) it->second.references.erase(first);
    }
    DropUnreferenced(atom);
    Reply(program, frame, reply);
  }

  // Called after references were removed, by AtomDelete and Reap. It erases the entry, so callers
  // must hold no iterator to it afterwards.
  void DropUnreferenced(std::uint16_t atom) {
    auto it = atoms_.find(atom);
    if (it != atoms_.end() && it->second.references.empty() && !it->second.message) atoms_.erase(it);
  }

  void MemAlloc(TProgram& program, const TFrame& frame) {
    TFrame reply;
    // Sizes from 1 byte to 16 MiB are accepted; others are answered with handle 0.
    if (frame.a > 0 && frame.a <= MAX_BLOCK) {
      std::uint16_t handle = NewHandle(nextBlock_, FIRST_SHARED_BLOCK, SHARED_BLOCK_LIMIT,
                                       [&](std::uint16_t h) { return blocks_.count(h) != 0; });
      if (handle != 0) {
        char name[16];
        std::snprintf(name, sizeof name, "%04X", handle);
        // The file is named after the handle in four hex digits, so live blocks never share one:
        // block 0x8000 has its bytes in the file 8000.
        std::string file = memoryFolder_ + "/" + name;
        int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // ftruncate gives the new file its full size, filled with zeros. The block is recorded
        // only if that worked; otherwise the file is removed and the reply keeps handle 0.
        if (fd >= 0 && ftruncate(fd, static_cast<off_t>(frame.a)) == 0) {
          blocks_[handle] = TSharedBlock{program.id, frame.a, frame.b, file};
          reply.a = handle;
          reply.text = file;
        } else {
          unlink(file.c_str());
        }
        // The server keeps no descriptor. Programs reach the bytes through the file name in the
        // reply.
        if (fd >= 0) close(fd);
      }
    }
    Reply(program, frame, reply);
  }

  void MemResize(TProgram& program, const TFrame& frame) {
    TFrame reply;
    auto it = blocks_.find(static_cast<std::uint16_t>(frame.a));
    if (it != blocks_.end()) {
      // With the modify bit set, only the flags change and the size in b is ignored. The bit
      // itself is not stored: 0x2082 is kept as 0x2002.
      if (frame.c & GMEM_MODIFY_FLAG) {
        it->second.flags = frame.c & ~GMEM_MODIFY_FLAG;
        reply.a = 1;
      } else if (frame.b > 0 && frame.b <= MAX_BLOCK && truncate(it->second.file.c_str(), static_cast<off_t>(frame.b)) == 0) {
        it->second.size = frame.b;
        reply.a = 1;
      }
    }
    Reply(program, frame, reply);
  }

  bool FreeBlock(std::uint16_t handle) {
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return false;
    // This removes the name only: a program that has the file open or mapped keeps its bytes until
    // it lets go.
    unlink(it->second.file.c_str());
    blocks_.erase(it);
    return true;
  }

  // Removes a program and all that hangs on it. An unknown id is ignored, so calling it twice does
  // no harm. The order matters: Idle needs the record and its waitingOnMe, so it runs before the
  // erase, and the clipboard is cleaned after the blocks are freed.
  void Reap(std::uint16_t id) {
    auto it = programs_.find(id);
    if (it == programs_.end()) return;
    Idle(id, UINT64_MAX);  // whoever posted to it waits no longer
    close(it->second.fd);
    programs_.erase(it);
    // Without this, a later program that gets the same id would be taken for the poster and have
    // its busyPartners lowered for posts it never made.
    for (auto& [other, program] : programs_) program.waitingOnMe.erase(id);
    ForgetWindowsOf(id);
    // Handles are collected first because FreeBlock erases from blocks_.
    std::vector<std::uint16_t> owned;
    for (auto& [handle, block] : blocks_)
      if (block.owner == id) owned.push_back(handle);
    for (std::uint16_t handle : owned) FreeBlock(handle);
    for (auto clip = clipboard_.begin(); clip != clipboard_.end();)
      clip = blocks_.count(static_cast<std::uint16_t>(clip->second)) == 0 ? clipboard_.erase(clip) : std::next(clip);
    // Every reference the program held goes at once, whatever its count. The atoms are dropped in
    // a second pass, since DropUnreferenced erases from the map walked here.
    std::vector<std::uint16_t> atoms;
    for (auto& [atom, entry] : atoms_)
      if (entry.references.erase(id) != 0) atoms.push_back(atom);
    for (std::uint16_t atom : atoms) DropUnreferenced(atom);
    // Sends to it are answered as undelivered; its own sends are forgotten.
    for (auto send = pending_.begin(); send != pending_.end();) {
      if (send->second.to == id) {
        auto from = programs_.find(send->second.from);
        if (from != programs_.end()) {
          // Result and delivered stay 0, which tells the sender that the message was not handled.
          TFrame done;
          done.type = FrameType::SendDone;
          done.seq = send->second.fromSeq;
          Write(from->second, done);
        }
        send = pending_.erase(send);
      } else if (send->second.from == id) {
        send = pending_.erase(send);
      } else {
        ++send;
      }
    }
  }

  // Borrowed: RunDesktopServer opens the listener and closes it after Run returns.
  int listener_;
  std::string lockFile_, memoryFolder_;
  std::map<std::uint16_t, TProgram> programs_;
  std::map<std::uint16_t, TWindow> windows_;
  std::map<std::uint16_t, TAtom> atoms_;
  std::map<std::uint16_t, TSharedBlock> blocks_;
  std::map<std::uint64_t, std::uint64_t> clipboard_;  // format -> shared block
  // By the server's send number, the one that SENT and ANSWER carry.
  std::map<std::uint32_t, TPendingSend> pending_;
  // Where each search for a free number begins, not a promise that the number is free.
  std::uint16_t nextProgram_ = 1, nextWindow_ = 1, nextBlock_ = FIRST_SHARED_BLOCK;
  std::uint64_t nextAtom_ = FIRST_ATOM;
  // Raised before use, so the first send gets number 1.
  std::uint32_t nextSend_ = 0;
};

}  // namespace

// Returns 0 when the server ended in the normal way, and 1 when its socket could not be made,
// named or listened on.
int RunDesktopServer(const std::string& workstationRoot) {
  // A write to a closed socket then fails with an error instead of ending the server and every
  // program's desktop with it.
  signal(SIGPIPE, SIG_IGN);
  std::string socketName = SocketNameFor(workstationRoot);
  std::error_code error;
  // The folder must exist before bind, which creates the socket file in it.
  fs::create_directories(workstationRoot + "/desktop", error);
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) return 1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketName.size() >= sizeof address.sun_path) return 1;
  std::memcpy(address.sun_path, socketName.data(), socketName.size());
  // For an abstract name each byte within the length counts, trailing zeros too, so the exact
  // length is passed: 27 bytes of name after the 2-byte family make 29.
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketName.size());
  if (socketName[0] != '\0') {
    // bind fails when the file already exists, so it has to go first. For a path the whole
    // structure can be passed, since the zeroed rest ends the name.
    unlink(socketName.c_str());  // a socket file left by a server that died
    length = sizeof address;
  }
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 64) != 0) {
    close(listener);
    return 1;
  }
  TDesktopServer server(listener, LockFileFor(workstationRoot), MemoryFolderFor(workstationRoot));
  int status = server.Run(socketName);
  close(listener);
  return status;
}

}  // namespace win::desktop
