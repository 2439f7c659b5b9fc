// kvnet's server and account commands. Making a server works on the network's folders; every
// other command acts on the server as a client, logged in as the acting user (TActingSession),
// and is refused where that user may not act.
//
// A new user gets what the network's user utility gave one: its password, GROUPS_I'M_IN and
// SECURITY_EQUALS, and membership of EVERYONE on both sides. Joining a group keeps both sides
// too (GROUP_MEMBERS of the group, GROUPS_I'M_IN and SECURITY_EQUALS of the user).
#include <cstdio>
#include <iostream>
#include <memory>

#include "platform/netos/kvnet/kvnet.h"
#include "platform/netos/server/server.h"

namespace kvnet {

namespace {

using netos::OT_GROUP;
using netos::OT_USER;
using netos::TServer;
using netos::TServerSession;

// Reads two digits per byte, high digit first, in either letter case. The length is checked first,
// so each substr call yields exactly two characters. A bad digit can leave `out` partly written,
// so use it only after a true result.
bool ParseAddress(std::string_view hex, std::array<std::uint8_t, netos::NET_ADDRESS_SIZE>& out) {
  if (hex.size() != out.size() * 2) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned value = 0;
    for (char c : hex.substr(2 * i, 2)) {
      int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (digit < 0) return false;
      // For "7F" the value goes from 7 to 7 * 16 + 15 = 127.
      value = value * 16 + static_cast<unsigned>(digit);
    }
    out[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}


// Adds a member and accepts one that is there already; the first other failure is kept.
void AddAccepting(TServerSession& server, std::string_view object, std::uint16_t type, std::string_view property,
                  std::string_view member, std::uint16_t memberType, KrResult& firstFailure) {
  KrResult rc = server.AddObjectToSet(object, type, property, member, memberType);
  // The caller passes one firstFailure through a chain of these calls. Later steps still run after
  // a failure, but they cannot replace the code that is reported.
  if (rc != KR_SUCCESS && rc != KR_ALREADY_MEMBER && firstFailure == KR_SUCCESS) firstFailure = rc;
}

// Carries firstFailure in the same way as AddAccepting. A property that exists already counts as
// success, and its flags and security are not compared with the ones given here.
void DefineAccepting(TServerSession& server, std::string_view object, std::uint16_t type, std::string_view property,
                     std::uint8_t security, KrResult& firstFailure) {
  KrResult rc = server.DefineProperty(object, type, property, netos::PF_SET, security);
  if (rc != KR_SUCCESS && rc != KR_PROPERTY_EXISTS && firstFailure == KR_SUCCESS) firstFailure = rc;
}

// Checks the name and all options before asking for the password, and calls TServer::Create last,
// so a usage error leaves nothing behind.
int CreateServer(const TArguments& args) {
  if (args.size() < 3) return BadUsage("server create needs a NAME");
  netos::ServerSettings settings;
  settings.name = args[2];
  // An empty result is the sign of an unusable name. The settings keep the name as typed; the
  // normalised form serves this check and the final message.
  if (netos::NormaliseServerName(settings.name).empty())
    return BadUsage("a server name is 2-47 letters, digits, '-' or '_'");
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Options come in pairs, and the missing value is tested before the option's name, so a lone
    // unknown option is reported as lacking a value.
    if (i + 1 >= args.size()) return BadUsage("an option needs a value");
    // Steps onto the value, and the loop's own increment then reaches the next option: option at
    // 3, value at 4, next option at 5. Repeating --address or --revision keeps the last value,
    // while each --volume adds one.
    const std::string& value = args[++i];
    if (option == "--address") {
      std::array<std::uint8_t, netos::NET_ADDRESS_SIZE> address{};
      if (!ParseAddress(value, address)) return BadUsage("--address takes 24 hexadecimal digits");
      settings.address = address;
    } else if (option == "--revision") {
      if (value.empty()) return BadUsage("--revision needs a text");
      settings.revision = value;
    } else if (option == "--volume") {
      settings.extraVolumes.push_back(value);
    } else {
      return BadUsage("unknown option");
    }
  }
  std::string password;
  if (!ReadPassword("SUPERVISOR's password: ", true, password)) return BadUsage("no password read");
  if (password.empty()) return BadUsage("a password may not be empty");
  if (KrResult rc = TServer::Create(settings, password); rc != KR_SUCCESS) return Refused("server create", rc);
  std::cout << "Server " << netos::NormaliseServerName(settings.name) << " created.\n";
  return EXIT_DONE;
}

}  // namespace

int RunServerCommand(const TArguments& args) {
  // Any argument count goes through here, because CreateServer makes its own check; list takes
  // exactly two arguments. Neither opens an acting session.
  if (args.size() >= 2 && args[1] == "create") return CreateServer(args);
  if (args.size() == 2 && args[1] == "list") {
    for (const auto& name : netos::ListServers()) std::cout << name << "\n";
    return EXIT_DONE;
  }
  return BadUsage("server takes create NAME ... or list");
}

// Uses two objects: the session settles who is acting and whether that user may do this, and a
// separately opened TServer makes the change.
int RunVolumeCommand(const TArguments& args) {
  if (args.size() != 4 || args[1] != "add") return BadUsage("volume add SERVER NAME");
  TActingSession session;
  if (int rc = session.Open(args[2]); rc != EXIT_DONE) return rc;
  // Volumes are the server's own configuration: only a supervisor changes it.
  if (!session->IsSupervisor()) return Refused("volume", KR_NO_CREATE_PRIVILEGE);
  std::unique_ptr<TServer> server;
  if (KrResult rc = TServer::Open(args[2], server); rc != KR_SUCCESS) return Refused("server", rc);
  std::uint8_t number = 0;
  if (KrResult rc = server->AddVolume(args[3], &number); rc != KR_SUCCESS) return Refused("volume " + args[3], rc);
  std::cout << "Volume " << netos::UpperName(args[3]) << " is number " << static_cast<int>(number) << ".\n";
  return EXIT_DONE;
}

// Creates the object first, then its password, its two set properties and the memberships. The
// steps after creation share one failure code, and any failure among them removes the new user
// again.
int RunUserCommand(const TArguments& args) {
  if (args.size() != 4 || args[1] != "add") return BadUsage("user add SERVER NAME");
  const std::string& name = args[3];
  if (!IsObjectName(name)) return BadUsage("a user name is 1-47 printable characters without blanks");
  TActingSession session;
  if (int rc = session.Open(args[2]); rc != EXIT_DONE) return rc;
  auto* server = &*session;
  std::string password;
  if (!ReadPassword("Password: ", true, password)) return BadUsage("no password read");
  if (password.empty()) return BadUsage("a password may not be empty");
  // Returns at once on failure, before the removal below can be reached. That way a name that
  // exists already is refused and the existing user is not deleted.
  if (KrResult rc = server->CreateObject(name, OT_USER, 0, 0x31); rc != KR_SUCCESS) return Refused("user " + name, rc);
  // The new object has no password yet, so the old one is given as empty. The result starts the
  // failure chain: if it fails, the later steps still run but this code is the one reported.
  KrResult failure = server->SetObjectPassword(name, OT_USER, "", password);
  // Both sets have to be defined before the member calls below can add EVERYONE to them.
  DefineAccepting(*server, name, OT_USER, "GROUPS_I'M_IN", 0x31, failure);
  DefineAccepting(*server, name, OT_USER, "SECURITY_EQUALS", 0x32, failure);
  AddAccepting(*server, name, OT_USER, "GROUPS_I'M_IN", "EVERYONE", OT_GROUP, failure);
  AddAccepting(*server, name, OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP, failure);
  // GROUP_MEMBERS of EVERYONE is not defined here. If the group or that property is missing, this
  // step fails and the new user is removed.
  AddAccepting(*server, "EVERYONE", OT_GROUP, "GROUP_MEMBERS", name, OT_USER, failure);
  if (failure != KR_SUCCESS) {
    server->RemoveObject(name, OT_USER);  // no half-made user stays
    return Refused("user " + name, failure);
  }
  std::cout << "User " << netos::UpperName(name) << " added.\n";
  return EXIT_DONE;
}

int RunGroupCommand(const TArguments& args) {
  if (args.size() != 4 || args[1] != "add") return BadUsage("group add SERVER NAME");
  const std::string& name = args[3];
  if (!IsObjectName(name)) return BadUsage("a group name is 1-47 printable characters without blanks");
  TActingSession session;
  if (int rc = session.Open(args[2]); rc != EXIT_DONE) return rc;
  auto* server = &*session;
  // As with users, a refused creation returns before the removal below, so an existing group of
  // that name survives.
  if (KrResult rc = server->CreateObject(name, OT_GROUP, 0, 0x31); rc != KR_SUCCESS) return Refused("group " + name, rc);
  KrResult failure = KR_SUCCESS;
  // The group starts with an empty member set. RunMemberCommand adds to this property without
  // defining it, so a group left without it could not take members.
  DefineAccepting(*server, name, OT_GROUP, "GROUP_MEMBERS", 0x31, failure);
  if (failure != KR_SUCCESS) {
    server->RemoveObject(name, OT_GROUP);
    return Refused("group " + name, failure);
  }
  std::cout << "Group " << netos::UpperName(name) << " added.\n";
  return EXIT_DONE;
}

int RunQueueCommand(const TArguments& args) {
  if ((args.size() != 4 && args.size() != 5) || args[1] != "create")
    return BadUsage("queue create SERVER NAME [VOL:DIRECTORY]");
  const std::string& name = args[3];
  if (!IsObjectName(name)) return BadUsage("a queue name is 1-47 printable characters without blanks");
  TActingSession session;
  if (int rc = session.Open(args[2]); rc != EXIT_DONE) return rc;
  netos::ServerPath folder;
  const std::string directory = args.size() == 5 ? args[4] : "SYS:SYSTEM";
  // The folder is resolved before the queue is created, so a bad directory is refused while no
  // queue object exists yet.
  if (KrResult rc = session->ResolvePath(directory, true, folder); rc != KR_SUCCESS) return Refused("directory", rc);
  netos::ObjectId id = 0;
  if (KrResult rc = session->CreateQueue(name, netos::OT_JOB_QUEUE, folder, id); rc != KR_SUCCESS)
    return Refused("queue " + netos::UpperName(name), rc);
  // Pads the ID to eight hexadecimal digits, so 0x1A2B prints as 00001A2B.
  std::printf("Queue %s made, ID %08X.\n", netos::UpperName(name).c_str(), static_cast<unsigned>(id));
  return EXIT_DONE;
}

// Writes the group's side first and the user's side second. Nothing is undone on failure; running
// the command again accepts what is already there and fills in the rest.
int RunMemberCommand(const TArguments& args) {
  if (args.size() != 5 || args[1] != "add") return BadUsage("member add SERVER GROUP USER");
  const std::string& group = args[3];
  const std::string& user = args[4];
  if (!IsObjectName(group) || !IsObjectName(user)) return BadUsage("names are 1-47 printable characters without blanks");
  TActingSession session;
  if (int rc = session.Open(args[2]); rc != EXIT_DONE) return rc;
  auto* server = &*session;
  netos::ObjectEntry entry;
  // Both lookups only prove that the objects exist, and the entry's contents are not used. They
  // come before the first change, so a mistyped name alters neither side.
  if (KrResult rc = server->LookupObject(group, OT_GROUP, entry); rc != KR_SUCCESS) return Refused("group " + group, rc);
  if (KrResult rc = server->LookupObject(user, OT_USER, entry); rc != KR_SUCCESS) return Refused("user " + user, rc);
  KrResult joined = server->AddObjectToSet(group, OT_GROUP, "GROUP_MEMBERS", user, OT_USER);
  if (joined != KR_SUCCESS && joined != KR_ALREADY_MEMBER) return Refused("member " + user, joined);
  // The user's side is completed even when the group's side was there already.
  KrResult failure = KR_SUCCESS;
  DefineAccepting(*server, user, OT_USER, "GROUPS_I'M_IN", 0x31, failure);
  DefineAccepting(*server, user, OT_USER, "SECURITY_EQUALS", 0x32, failure);
  AddAccepting(*server, user, OT_USER, "GROUPS_I'M_IN", group, OT_GROUP, failure);
  AddAccepting(*server, user, OT_USER, "SECURITY_EQUALS", group, OT_GROUP, failure);
  if (failure != KR_SUCCESS) return Refused("member " + user, failure);
  // Reached only once the user's side is complete. A membership that the group already listed is
  // still reported through Refused, even if this run added the missing half.
  if (joined == KR_ALREADY_MEMBER) return Refused(netos::UpperName(user) + " in " + netos::UpperName(group), joined);
  std::cout << netos::UpperName(user) << " is a member of " << netos::UpperName(group) << ".\n";
  return EXIT_DONE;
}

}  // namespace kvnet
