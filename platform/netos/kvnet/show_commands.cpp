// kvnet show: objects, properties, trustees, queues and jobs of a server, and the connections
// and drives of this workstation (or a server's connection table). Output is plain columns, one
// entry a line, for people and for scripts alike.
#include <cstdio>
#include <iostream>
#include <memory>

#include "platform/dos/clock.h"
#include "platform/netos/client/workstation_client.h"
#include "platform/netos/kvnet/kvnet.h"
#include "platform/netos/server/server.h"

namespace kvnet {

namespace {

using netos::ObjectId;
using netos::TServer;

// Prints a server's state, or this workstation's, as plain columns, and also shows or grants
// directory rights. RunShow picks a printer by args[1]; each printer checks its argument count
// before it opens anything, so bad usage never leads to a password prompt. Most then work through
// a TActingSession, which must open before the first line is printed, while the trustee list and
// the connection table are read from a directly opened TServer. IDs and volume numbers become
// names through further calls, with the raw number as fallback. Headers use std::cout and rows
// std::printf, which keep their order as long as the two streams stay synchronized, the default.
struct TTypeName {
  const char* name;
  std::uint16_t type;
};
// Read in both directions: TypeText turns a type into its word, ParseType a word into its type. A
// new entry serves both.
constexpr TTypeName TYPE_NAMES[] = {
    {"user", netos::OT_USER}, {"group", netos::OT_GROUP}, {"server", netos::OT_FILE_SERVER}, {"queue", netos::OT_JOB_QUEUE}};

// A type without a word comes out in decimal, a form ParseType accepts, so a TYPE column value can
// be given back as the TYPE argument.
std::string TypeText(std::uint16_t type) {
  for (const auto& t : TYPE_NAMES)
    if (t.type == type) return t.name;
  return std::to_string(type);
}

// "user", "group", "server", "queue" or a number; false when it is neither.
bool ParseType(std::string_view text, std::uint16_t& type) {
  // Words are tried before digits and must match in lower case. `type` is written only on success,
  // so a caller's default survives a failure.
  for (const auto& t : TYPE_NAMES)
    if (text == t.name) {
      type = t.type;
      return true;
    }
  // At most five digits keeps the value at or below 99999, so the sum below can't overflow.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Five digits can still exceed 16 bits: 70000 is refused here, where the cast alone would turn
  // it into 4464.
  if (value > 0xFFFF) return false;
  type = static_cast<std::uint16_t>(value);
  return true;
}

// `width` is a minimum, filled with zeros: 10 with width 2 gives "0A", 300 gives "12C". The buffer
// holds the 16 digits of the largest 64-bit value and its end mark; a width must stay below 24.
std::string Hex(std::uint64_t value, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", width, static_cast<unsigned long long>(value));
  return text;
}

// Asks the server once per ID. When the object can't be read for whatever reason, the ID stands in
// for the name, as in "#0000002A", so a row is still printed.
std::string NameOf(netos::TServerSession& server, ObjectId id) {
  netos::ObjectEntry object;
  return server.GetObject(id, object) == KR_SUCCESS ? object.name : "#" + Hex(id, 8);
}

std::string TimeText(std::int64_t seconds) { return dos::FormatLocalTime(seconds, "%Y-%m-%d %H:%M:%S"); }

// Six time bytes (year minus 1900 ...); "-" for "no time" (all 0xFF).
std::string NetworkTimeText(const std::uint8_t* b) {
  // Two bytes are enough to tell: a first byte of 0xFF alone would be the year 2155, but no month
  // is 255.
  if (b[0] == 0xFF && b[1] == 0xFF) return "-";
  char text[32];
  // The bytes 95, 3, 7, 14, 5, 0 give "1995-03-07 14:05:00". They aren't range-checked, but even
  // 255 in each fits the 32-byte buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1900 + b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

// Falls back to the volume's number, so a path still prints in the form "2:DIR".
std::string VolumeName(netos::TServerSession& server, std::uint8_t number) {
  netos::VolumeEntry volume;
  return server.GetVolume(number, volume) == KR_SUCCESS ? volume.name : std::to_string(number);
}

// `index` is the server's place in the whole argument vector, where args[0] is "show" and args[1]
// the subject. The size test has to come before args[index] is read.
int Open(const TArguments& args, std::size_t index, TActingSession& server) {
  if (args.size() <= index) return BadUsage("show needs a SERVER");
  return server.Open(args[index]);
}

int ShowObjects(const TArguments& args) {
  std::uint16_t type = netos::OT_WILD;
  // ParseType runs only when there is a fourth argument; without one the wildcard type stays and
  // objects of different types are listed together.
  if (args.size() > 4 || (args.size() == 4 && !ParseType(args[3], type))) return BadUsage("show objects SERVER [TYPE]");
  TActingSession server;
  if (int rc = Open(args, 2, server); rc != EXIT_DONE) return rc;
  std::cout << "ID        TYPE    FLAGS SECURITY NAME\n";
  // The scan keeps its place in `last`, so it must live outside the loop and start with all bits
  // set. A result other than success ends the listing.
  ObjectId last = 0xFFFFFFFF;
  netos::ObjectEntry object;
  while (server->ScanObjects("*", type, last, object) == KR_SUCCESS) {
    std::printf("%-9s %-7s %-5s %-8s %s\n", Hex(object.id, 8).c_str(), TypeText(object.type).c_str(),
                Hex(object.flags, 2).c_str(), Hex(object.security, 2).c_str(), object.name.c_str());
  }
  // The rows sit in the stdio buffer; this pushes them out before the command returns.
  std::fflush(stdout);
  return EXIT_DONE;
}

int ShowProperties(const TArguments& args) {
  std::uint16_t type = netos::OT_WILD;
  if (args.size() < 4 || args.size() > 5 || (args.size() == 5 && !ParseType(args[4], type)))
    return BadUsage("show properties SERVER OBJECT [TYPE]");
  TActingSession server;
  if (int rc = Open(args, 2, server); rc != EXIT_DONE) return rc;
  netos::ObjectEntry object;
  // A name can be given without a type here. The calls below use the name and type of the object
  // found, not the argument, so they all address that one object.
  if (KrResult rc = server->LookupObject(args[3], type, object); rc != KR_SUCCESS) return Refused("object " + args[3], rc);
  std::cout << object.name << " (" << TypeText(object.type) << ", ID " << Hex(object.id, 8) << ", security "
            << Hex(object.security, 2) << ")\n";
  std::uint32_t sequence = 0xFFFFFFFF;
  netos::PropertyEntry property;
  while (server->ScanProperties(object.name, object.type, "*", sequence, property) == KR_SUCCESS) {
    // This flag decides how the value is read: a set holds object IDs, listed by name, and an item
    // holds raw bytes in numbered segments.
    bool isSet = property.flags & netos::PF_SET;
    std::cout << "  " << property.name << " (" << (isSet ? "set" : "item") << ", security " << Hex(property.security, 2)
              << "):";
    if (isSet) {
      std::vector<ObjectId> members;
      server->ListSetMembers(object.name, object.type, property.name, members);
      for (ObjectId id : members) std::cout << " " << NameOf(*server, id);
    } else {
      // The value's bytes in hex, segment after segment, without the zeros that end it.
      std::string hex;
      netos::SegmentValue value{};
      bool more = true;
      std::uint8_t flags = 0;
      // Segments count from 1, and ReadPropertySegment reports in `more` whether another follows.
      // If a read fails, the bytes gathered so far are still printed.
      for (int segment = 1; more; ++segment) {
        if (server->ReadPropertySegment(object.name, object.type, property.name, segment, value, more, flags) !=
            KR_SUCCESS)
          break;
        // Two digits for each byte keep the text in whole pairs, which the trimming below relies
        // on: the bytes 41 50 00 00 give "41500000", cut to "4150" with the last zero of 50 kept.
        for (std::uint8_t b : value) hex += Hex(b, 2);
      }
      while (hex.size() >= 2 && hex.compare(hex.size() - 2, 2, "00") == 0) hex.resize(hex.size() - 2);
      // A value that is all zeros, or of which no segment could be read, is shown as "-".
      std::cout << " " << (hex.empty() ? "-" : hex);
    }
    std::cout << "\n";
  }
  return EXIT_DONE;
}

int ShowTrustees(const TArguments& args) {
  if (args.size() != 3) return BadUsage("show trustees SERVER");
  TActingSession server;
  if (int rc = Open(args, 2, server); rc != EXIT_DONE) return rc;
  // The check has to be made here, because the list below comes from a TServer opened directly and
  // not through the acting user's session.
  if (!server->IsSupervisor()) return Refused("trustees", KR_NO_SET_PRIVILEGE);
  std::unique_ptr<TServer> all;
  // Two handles on the same server are in use from here: this one gives the assignments, the
  // session turns their IDs and volume numbers into names.
  if (KrResult rc = TServer::Open(args[2], all); rc != KR_SUCCESS) return Refused("server", rc);
  std::cout << "RIGHTS    OBJECT                                          PATH\n";
  for (const auto& t : all->ListTrustees())
    std::printf("%-9s %-47s %s:%s\n", Hex(t.rights, 8).c_str(), NameOf(*server, t.objectId).c_str(),
                VolumeName(*server, t.volume).c_str(), t.path.c_str());
  std::fflush(stdout);
  return EXIT_DONE;
}

int ShowQueues(const TArguments& args) {
  if (args.size() != 3) return BadUsage("show queues SERVER");
  TActingSession server;
  if (int rc = Open(args, 2, server); rc != EXIT_DONE) return rc;
  std::cout << "ID        STATUS    JOBS  NAME                                            DIRECTORY\n";
  for (const auto& q : server->ListQueues()) {
    // Declared inside the loop so that each queue's count starts from an empty list.
    std::vector<std::uint32_t> jobs;
    server->ListQueueJobs(q.id, jobs);
    std::printf("%-9s %-9s %-5zu %-47s %s:%s\n", Hex(q.id, 8).c_str(), Hex(q.status, 8).c_str(), jobs.size(),
                q.name.c_str(), VolumeName(*server, q.volume).c_str(), q.directory.c_str());
  }
  std::fflush(stdout);
  return EXIT_DONE;
}

int ShowJobs(const TArguments& args) {
  if (args.size() != 4) return BadUsage("show jobs SERVER QUEUE");
  TActingSession server;
  if (int rc = Open(args, 2, server); rc != EXIT_DONE) return rc;
  netos::ObjectEntry queue;
  if (KrResult rc = server->LookupObject(args[3], netos::OT_WILD, queue); rc != KR_SUCCESS)
    return Refused("queue " + args[3], rc);
  std::vector<std::uint32_t> jobs;
  // Unlike in the queue listing, a refusal here ends the command, since the jobs are all it has to
  // show.
  if (KrResult rc = server->ListQueueJobs(queue.id, jobs); rc != KR_SUCCESS) return Refused("queue " + args[3], rc);
  std::cout << "JOB     STATE    TARGET TIME          ENTERED              CLIENT RECORD\n";
  for (std::uint32_t number : jobs) {
    netos::QueueJobEntry job;
    // A job can go away between the listing and this read, so one that can't be read is skipped
    // and the rest still print.
    if (server->ReadQueueJob(queue.id, number, job) != KR_SUCCESS) continue;
    DistQueueJobRecord record;
    // The stored entry is raw bytes; the layout tells where each field lies, such as the target
    // time at offset 26 and the entry time at 32.
    codec::Decode(DIST_QUEUE_JOB_LAYOUT, job.entry, record);
    std::printf("%-7s %-8s %-20s %-20s %s\n", Hex(number, 6).c_str(), job.started ? "ready" : "held",
                NetworkTimeText(record.targetTime).c_str(), NetworkTimeText(record.jobEntryTime).c_str(),
                std::string(codec::TextOf(record.clientRecordArea)).c_str());
  }
  std::fflush(stdout);
  return EXIT_DONE;
}

int ShowConnections(const TArguments& args) {
  if (args.size() > 3) return BadUsage("show connections [SERVER]");
  if (args.size() == 3) {
    // The connection table is open to anyone, as the server answered it to every station.
    std::unique_ptr<TServer> opened;
    if (KrResult rc = TServer::Open(args[2], opened); rc != KR_SUCCESS) return Refused("server", rc);
    // Does what NameOf does, but on the TServer, since no session is opened on this path.
    const auto nameOf = [&opened](ObjectId id) {
      netos::ObjectEntry object;
      return opened->GetObject(id, object) == KR_SUCCESS ? object.name : "#" + Hex(id, 8);
    };
    std::cout << "NUMBER USER                                            LOGIN TIME           WORKSTATION\n";
    // A user ID of 0 means nobody is logged in on that connection, so name and time are both "-".
    // The temporary strings live until printf returns, which keeps their c_str() pointers valid.
    for (const auto& c : opened->ListConnections())
      std::printf("%-6u %-47s %-20s %s\n", c.number, c.userId ? nameOf(c.userId).c_str() : "-",
                  c.userId ? TimeText(c.loginTime).c_str() : "-", c.workstation.c_str());
    std::fflush(stdout);
    return EXIT_DONE;
  }
  auto& client = netos::TWorkstationClient::Get();
  std::uint16_t current = client.CurrentConnection();
  std::uint16_t primary = client.PrimaryConnection();
  std::cout << "ID  SERVER                                          NUMBER USER\n";
  for (const auto& c : client.ListConnections()) {
    std::string user = "-";
    std::optional<netos::TServerSession> server;
    netos::ClientConnection live;
    if (client.SessionOf(c.id, server, &live) != KR_SUCCESS) continue;  // dropped: the server forgot it
    // The user comes from the entry SessionOf has just filled in, not from the listed one. With an
    // ID of 0 the "-" stays.
    if (live.userId != 0) user = NameOf(*server, live.userId);
    // One connection can carry both marks. Each brings its own leading blank because the row
    // format puts none after the user.
    std::string marks = std::string(c.id == current ? " current" : "") + (c.id == primary ? " primary" : "");
    std::printf("%-3u %-47s %-6u %s%s\n", c.id, c.server.c_str(), c.number, user.c_str(), marks.c_str());
  }
  std::cout << "DRIVE CONNECTION PATH\n";
  for (const auto& m : client.ListMappings()) {
    std::optional<netos::TServerSession> server;
    // A mapping whose connection no longer gives a session is still listed, with "?" for its
    // volume, so its drive letter remains visible.
    std::string volume = client.SessionOf(m.connection, server) == KR_SUCCESS ? VolumeName(*server, m.volume) : "?";
    std::printf("%c:    %-10u %s:%s\n", m.letter, m.connection, volume.c_str(), m.path.c_str());
  }
  std::fflush(stdout);
  return EXIT_DONE;
}

}  // namespace

int RunShow(const TArguments& args) {
  struct TShow {
    const char* what;
    int (*run)(const TArguments&);
  };
  static constexpr TShow SHOWS[] = {
      {"objects", ShowObjects}, {"properties", ShowProperties}, {"trustees", ShowTrustees},
      {"queues", ShowQueues},   {"jobs", ShowJobs},             {"connections", ShowConnections},
  };
  // The size test guards args[1]. A missing subject and an unknown one both fall through to the
  // same usage message.
  if (args.size() >= 2)
    for (const auto& show : SHOWS)
      if (args[1] == show.what) return show.run(args);
  return BadUsage("show objects|properties|trustees|queues|jobs|connections ...");
}


namespace {

// The order here is the column order of RightsText, and the same letters are the ones ParseRights
// accepts.
constexpr struct {
  char letter;
  std::uint32_t bit;
} RIGHT_LETTERS[] = {{'S', netos::RIGHT_SUPERVISOR}, {'R', netos::RIGHT_READ},         {'W', netos::RIGHT_WRITE},
                     {'C', netos::RIGHT_CREATE},     {'E', netos::RIGHT_ERASE},        {'M', netos::RIGHT_MODIFY},
                     {'F', netos::RIGHT_FILE_SCAN},  {'A', netos::RIGHT_ACCESS_CONTROL}};

// "[SRWCEMFA]" with a blank for each right not held.
std::string RightsText(std::uint32_t rights) {
  // Every right keeps its own column, so the text is always ten characters wide: read and file
  // scan alone give "[ R    F ]".
  std::string text = "[";
  for (const auto& r : RIGHT_LETTERS) text += (rights & r.bit) ? r.letter : ' ';
  return text + "]";
}

// Letters of RIGHT_LETTERS, or ALL; false for anything else.
bool ParseRights(std::string_view text, std::uint32_t& rights) {
  // Cleared first because the letters are added with OR. After a failure it may hold the letters
  // read before the bad one, so it counts only when true is returned.
  rights = 0;
  // Only these two spellings are the word. "All" is taken as letters and fails at the first "l".
  if (text == "ALL" || text == "all") {
    rights = netos::RIGHTS_ALL;
    return true;
  }
  if (text.empty()) return false;
  for (char c : text) {
    bool known = false;
    // Case doesn't matter for single letters, and a repeated one changes nothing: "rrf" gives the
    // same mask as "RF".
    for (const auto& r : RIGHT_LETTERS)
      if (netos::UpperName(std::string(1, c))[0] == r.letter) {
        rights |= r.bit;
        known = true;
      }
    if (!known) return false;
  }
  return true;
}

}  // namespace

// rights SERVER VOL:PATH: the directory's trustees and the acting user's effective rights there;
// rights SERVER VOL:PATH OBJECT RIGHTS: grants RIGHTS (letters SRWCEMFA, or ALL) to a user, else a
// group, of that name.
int RunRights(const TArguments& args) {
  // Four arguments would name an object without its rights, so only the showing form with three
  // and the granting form with five pass.
  if (args.size() != 3 && args.size() != 5) return BadUsage("rights SERVER VOL:PATH [OBJECT RIGHTS]");
  std::uint32_t grant = 0;
  // Both are checked before the session opens, so a mistyped letter is reported without asking for
  // a password. ParseRights fills `grant` on the way.
  if (args.size() == 5 && (!IsObjectName(args[3]) || !ParseRights(args[4], grant)))
    return BadUsage("rights takes an object name and the letters SRWCEMFA, or ALL");
  TActingSession server;
  if (int rc = server.Open(args[1]); rc != EXIT_DONE) return rc;
  netos::ServerPath path;
  if (KrResult rc = server->ResolvePath(args[2], true, path); rc != KR_SUCCESS) return Refused("path", rc);
  if (args.size() == 5) {
    netos::ObjectEntry object;
    // A user wins over a group of the same name. The group is tried only when there is no such
    // user; any other failure is reported as it is.
    KrResult rc = server->LookupObject(args[3], netos::OT_USER, object);
    if (rc == KR_NO_SUCH_OBJECT) rc = server->LookupObject(args[3], netos::OT_GROUP, object);
    if (rc != KR_SUCCESS) return Refused("object " + netos::UpperName(args[3]), rc);
    if (rc = server->GrantTrustee(path, object.id, grant); rc != KR_SUCCESS) return Refused("rights", rc);
    // Prints the rights just granted to this object, which need not equal its effective rights in
    // the directory.
    std::cout << object.name << " has " << RightsText(grant) << " in " << VolumeName(*server, path.volume) << ":"
              << path.path << ".\n";
    return EXIT_DONE;
  }
  std::uint32_t own = 0;
  if (KrResult rc = server->EffectiveRights(path, own); rc != KR_SUCCESS) return Refused("rights", rc);
  std::cout << VolumeName(*server, path.volume) << ":" << path.path << "\n";
  std::cout << "Effective rights " << RightsText(own) << "\n";
  std::vector<netos::TrusteeEntry> trustees;
  // Trustees are listed only when the acting user holds access control here. Without it, or when
  // the list is refused, the effective rights stand alone and the command still succeeds.
  if ((own & netos::RIGHT_ACCESS_CONTROL) != 0 && server->ListTrustees(path, trustees) == KR_SUCCESS)
    for (const auto& t : trustees) std::cout << "Trustee " << RightsText(t.rights) << " " << NameOf(*server, t.objectId) << "\n";
  return EXIT_DONE;
}

}  // namespace kvnet
