// Named pipes over Unix-domain stream sockets in the workstation folder ("os2/pipe/<NAME>").
//
// A message is a little-endian 32-bit length and its bytes. A server instance that takes a client
// answers it one "ready" byte; a client that gets no ready byte within its time-out gave up on a
// busy pipe. Socket addresses go through /proc/self/fd of the folder, so a long workstation path
// never overflows the address. The instances of one name are this process's: a name bound by a
// live server elsewhere is busy, a socket file nobody listens on is taken over.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/os2/cp/internal.h"

namespace os2::detail {
namespace {

// Carries whole messages between one server instance and one client at a time. DosMakeNmPipe binds
// a socket for the first instance of a name and counts later ones onto it; DosConnectNmPipe
// accepts a client and sends the ready byte, after which DosRead and DosWrite reach the instance
// through the handle table. DosCallNmPipe is the whole client side: connect, wait for the ready
// byte, send, receive, close. The listener map is shared by all instances and guarded by g_mutex.
constexpr char READY = 'R';
constexpr ULONG DEFAULT_WAIT_MS = 50;

// Turns a pipe name into one file name: "\pipe\spool\in" becomes "SPOOL#IN". Replacing the
// separators keeps the socket directly in the pipe folder. A bare "\PIPE\" or another prefix gives
// no name.
std::optional<std::string> PipeName(PCSZ name) {
  constexpr std::string_view PREFIX = "\\PIPE\\";
  if (name == nullptr) return std::nullopt;
  std::string upper = dos::ToUpperAscii(name);
  if (upper.size() <= PREFIX.size() || upper.compare(0, PREFIX.size(), PREFIX) != 0) return std::nullopt;
  upper.erase(0, PREFIX.size());
  for (char& c : upper)
    if (c == '\\' || c == '/') c = '#';
  return upper;
}

// The folder stays open for the process, so its /proc/self/fd name stays valid.
int FolderFd() {
  static const int fd = ::open(Folder("pipe").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

bool Address(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(FolderFd()) + "/" + name;
  // A path as long as sun_path is refused too, because the zeroed byte after the copy is the
  // terminating NUL.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // A stream socket may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
    // vanished peer into an error return; without it SIGPIPE would by default end the process.
    const ssize_t done = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = ::recv(fd, bytes, size, 0);
    if (got < 0 && errno == EINTR) continue;
    // 0 means that the peer closed. That fails the read even when some bytes have arrived, so no
    // caller sees half a message.
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool SendMessage(int fd, const void* data, std::size_t size) {
  // A size of 300 goes out as 2C 01 00 00. An empty message is these four bytes alone.
  const std::uint8_t length[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                  static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
  return WriteAll(fd, length, 4) && WriteAll(fd, data, size);
}

std::optional<std::vector<std::uint8_t>> ReceiveMessage(int fd) {
  std::uint8_t length[4];
  if (!ReadAll(fd, length, 4)) return std::nullopt;
  // The top byte is widened before its shift, since a value of 0x80 or more would not fit an int
  // there.
  const std::size_t size = length[0] | (length[1] << 8) | (length[2] << 16) | (static_cast<std::size_t>(length[3]) << 24);
  // Checked before the buffer is allocated, so a wild length cannot claim gigabytes. A USHORT
  // count is at most 65535, which fits.
  if (size > 0x10000) return std::nullopt;
  std::vector<std::uint8_t> message(size);
  if (!ReadAll(fd, message.data(), size)) return std::nullopt;
  return message;
}

// One listening socket serves all instances of a name; maxInstances is fixed by the call that made
// the first.
struct TListener {
  int fd = -1;
  int instances = 0;     // made
  int maxInstances = 1;  // allowed
};

std::mutex g_mutex;
std::map<std::string, TListener>& Listeners() {
  static std::map<std::string, TListener> listeners;
  return listeners;
}

// One server instance with at most one client. It does not count itself: DosMakeNmPipe has already
// raised the listener's count, and the destructor lowers it.
class TPipeInstance : public THandleObject {
 public:
  TPipeInstance(std::string name, bool wait) : name_(std::move(name)), wait_(wait) {}
  ~TPipeInstance() override {
    Disconnect();
    std::lock_guard lock(g_mutex);
    auto it = Listeners().find(name_);
    // The last instance closes the socket and removes its file, so the name can be bound afresh.
    if (it != Listeners().end() && --it->second.instances == 0) {
      ::close(it->second.fd);
      ::unlinkat(FolderFd(), name_.c_str(), 0);
      Listeners().erase(it);
    }
  }

  USHORT Connect() {
    // Connecting again while a client is held succeeds without accepting another.
    if (client_ >= 0) return NO_ERROR;
    int listener = -1;
    {
      // Only the lookup is locked. accept4 may block for long, and holding g_mutex there would
      // stall every other pipe being made or closed.
      std::lock_guard lock(g_mutex);
      listener = Listeners()[name_].fd;
    }
    for (;;) {
      if (!wait_) {
        pollfd p{listener, POLLIN, 0};
        // A zero time-out only asks whether a client is queued, so an NP_NOWAIT instance answers
        // at once.
        if (::poll(&p, 1, 0) <= 0) return ERROR_PIPE_NOT_CONNECTED;
      }
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR) continue;
        return ERROR_BAD_PIPE;
      }
      // A client that gave up meanwhile is not a connection.
      if (WriteAll(fd, &READY, 1)) {
        client_ = fd;
        return NO_ERROR;
      }
      ::close(fd);
    }
  }

  void Disconnect() {
    // The listener stays open, so clients already queued wait for the next Connect. Clearing
    // pending_ keeps one client's unread bytes from the next.
    if (client_ >= 0) ::close(client_);
    client_ = -1;
    pending_.clear();
  }

  USHORT Write(const void* buffer, std::size_t count, std::size_t& written) override {
    written = 0;
    if (client_ < 0) return ERROR_PIPE_NOT_CONNECTED;
    if (!SendMessage(client_, buffer, count)) return ERROR_BROKEN_PIPE;
    // A write counts in full or not at all; after a failure written stays 0.
    written = count;
    return NO_ERROR;
  }

  // One message; a longer one leaves its rest for the next read (ERROR_MORE_DATA).
  USHORT Read(void* buffer, std::size_t count, std::size_t& read) override {
    read = 0;
    if (client_ < 0) return ERROR_PIPE_NOT_CONNECTED;
    if (pending_.empty()) {
      auto message = ReceiveMessage(client_);
      if (!message) return NO_ERROR;  // the client closed its end
      pending_ = std::move(*message);
      // An empty message looks to the reader like a closed client: NO_ERROR with 0 bytes.
      if (pending_.empty()) return NO_ERROR;
    }
    // Reading a 300-byte message with a count of 200 gives 200 bytes and ERROR_MORE_DATA, then 100
    // bytes and NO_ERROR.
    read = std::min(count, pending_.size());
    std::memcpy(buffer, pending_.data(), read);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(read));
    return pending_.empty() ? NO_ERROR : ERROR_MORE_DATA;
  }

 private:
  std::string name_;
  bool wait_ = true;
  int client_ = -1;
  std::vector<std::uint8_t> pending_;
};

// Binds the name's socket; a socket file that nobody answers on is taken over.
USHORT Listen(const std::string& name, int& listener) {
  sockaddr_un address{};
  if (!Address(name, address)) return ERROR_FILENAME_EXCED_RANGE;
  // The second attempt exists for the case where the first found a dead socket file and removed
  // it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return ERROR_NOT_ENOUGH_MEMORY;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0) {
      listener = fd;
      return NO_ERROR;
    }
    ::close(fd);
    if (errno != EADDRINUSE) return ERROR_PATH_NOT_FOUND;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The file alone does not show whether a server lives; only a listening socket accepts the
    // connection.
    const bool answered = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    if (answered) return ERROR_PIPE_BUSY;
    ::unlinkat(FolderFd(), name.c_str(), 0);
  }
  return ERROR_PIPE_BUSY;
}

}  // namespace
}  // namespace os2::detail

using namespace os2::detail;

USHORT DosMakeNmPipe(PCSZ name, PHPIPE pipe, USHORT /*openMode*/, USHORT pipeMode, USHORT /*outBufferSize*/,
                     USHORT /*inBufferSize*/, ULONG /*timeout*/) {
  if (pipe == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<std::string> pipeName = PipeName(name);
  if (!pipeName) return ERROR_BAD_PIPE;
  // A low byte of 0xFF stands for 0x7FFF instances, and 0 is raised to 1, so 0x0403 allows three.
  const int allowed = (pipeMode & 0xFF) == NP_UNLIMITED_INSTANCES ? 0x7FFF : std::max(1, pipeMode & 0xFF);
  {
    // This lock ends before AddHandle is called. RemoveHandle takes the table's mutex first and
    // g_mutex second, and holding them here in the opposite order could deadlock.
    std::lock_guard lock(g_mutex);
    auto it = Listeners().find(*pipeName);
    if (it != Listeners().end()) {
      if (it->second.instances >= it->second.maxInstances) return ERROR_PIPE_BUSY;
      ++it->second.instances;
    } else {
      int fd = -1;
      if (USHORT rc = Listen(*pipeName, fd); rc != NO_ERROR) return rc;
      Listeners()[*pipeName] = {fd, 1, allowed};
    }
  }
  *pipe = AddHandle(std::make_shared<TPipeInstance>(*pipeName, (pipeMode & NP_NOWAIT) == 0));
  return NO_ERROR;
}

USHORT DosConnectNmPipe(HPIPE pipe) {
  // The cast yields null both for an unknown handle and for an object that is not a pipe.
  auto instance = std::dynamic_pointer_cast<TPipeInstance>(FindHandle(pipe));
  if (!instance) return ERROR_INVALID_HANDLE;
  return instance->Connect();
}

USHORT DosDisConnectNmPipe(HPIPE pipe) {
  auto instance = std::dynamic_pointer_cast<TPipeInstance>(FindHandle(pipe));
  if (!instance) return ERROR_INVALID_HANDLE;
  instance->Disconnect();
  return NO_ERROR;
}

USHORT DosCallNmPipe(PCSZ name, const void* in, USHORT inSize, void* out, USHORT outSize, PUSHORT outRead,
                     ULONG timeout) {
  if (outRead == nullptr || (in == nullptr && inSize != 0) || (out == nullptr && outSize != 0))
    return ERROR_INVALID_PARAMETER;
  *outRead = 0;
  const std::optional<std::string> pipeName = PipeName(name);
  if (!pipeName) return ERROR_BAD_PIPE;
  sockaddr_un address{};
  if (!Address(*pipeName, address)) return ERROR_FILENAME_EXCED_RANGE;

  const ULONG waitMs = timeout == 0 ? DEFAULT_WAIT_MS : timeout;
  const bool forever = timeout == 0xFFFFFFFFu;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : waitMs);
  // Recomputed for each poll, so an interrupted wait resumes with the time left. A result of -1
  // tells poll to wait without limit.
  auto remaining = [&]() -> int {
    if (forever) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  };

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ERROR_NOT_ENOUGH_MEMORY;
  // Closes the socket on every return below, failures included.
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return errno == EAGAIN ? ERROR_PIPE_BUSY : ERROR_FILE_NOT_FOUND;

  // Busy until an instance takes us.
  char ready = 0;
  pollfd p{fd, POLLIN, 0};
  int polled = 0;
  while ((polled = ::poll(&p, 1, remaining())) < 0 && errno == EINTR) {
  }
  // The connection itself proves little, because the kernel queues it before any accept. Silence
  // until the deadline therefore means that every instance is busy.
  if (polled == 0) return ERROR_PIPE_BUSY;
  if (!ReadAll(fd, &ready, 1) || ready != READY) return ERROR_BROKEN_PIPE;

  if (!SendMessage(fd, in, inSize)) return ERROR_BROKEN_PIPE;
  // The time-out no longer applies here: once an instance has answered, the reply is awaited as
  // long as it takes.
  auto reply = ReceiveMessage(fd);
  if (!reply) return ERROR_BROKEN_PIPE;
  // A 300-byte reply into 200 bytes stores 200 and answers ERROR_MORE_DATA. The rest is lost,
  // since the connection closes on return.
  const std::size_t copied = std::min<std::size_t>(outSize, reply->size());
  if (copied > 0) std::memcpy(out, reply->data(), copied);
  *outRead = static_cast<USHORT>(copied);
  return copied < reply->size() ? ERROR_MORE_DATA : NO_ERROR;
}
