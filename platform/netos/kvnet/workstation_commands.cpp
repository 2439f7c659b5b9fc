// kvnet's workstation commands: log this workstation in and out and map its drives, through the
// same client library the workstation's programs use, so they find the attachment and the
// mappings made here.
#include <iostream>

#include "platform/dos/ascii.h"
#include "platform/netos/client/workstation_client.h"
#include "platform/netos/krnetapi/krnetapi.h"
#include "platform/netos/kvnet/kvnet.h"

namespace kvnet {

namespace {

// "F:" or "F" to 'F'; 0 when it is no drive letter.
char ParseLetter(std::string_view text) {
  // Takes off one colon, after which exactly one character must remain: "F:" and "f" pass, while
  // "FG" and "F:\" are refused by the length and ":" by the letter range.
  if (text.size() == 2 && text[1] == ':') text.remove_suffix(1);
  if (text.size() != 1) return 0;
  const char c = dos::ToUpperAscii(text[0]);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

}  // namespace

int RunLogin(const TArguments& args) {
  if (args.size() != 3) return BadUsage("login SERVER USER");
  const std::string& server = args[1];
  const std::string& user = args[2];
  std::string password;
  // Read before anything is attached, so input that ends early leaves no new connection behind.
  if (!ReadPassword("Password: ", false, password)) return BadUsage("no password read");
  std::uint16_t connection = 0;
  KrResult attached = KrAttachServer(server, connection);
  // An existing attachment is as good as a new one and its connection is used for the login.
  // `attached` is kept because the failure path below has to tell the two apart.
  if (attached != KR_SUCCESS && attached != KR_ALREADY_ATTACHED) return Refused("attach " + server, attached);
  // KrLoginServer takes no connection argument, so the one meant has to be made current first.
  KrUseConnection(connection);
  if (KrResult rc = KrLoginServer(user, netos::OT_USER, password); rc != KR_SUCCESS) {
    // A connection that was there before this command is kept even when the login fails, since it
    // may be in use elsewhere on this workstation.
    if (attached == KR_SUCCESS) KrDetachServer(connection);  // leave no connection we made for nothing
    return Refused("login " + user, rc);
  }
  std::cout << "Logged in to " << netos::UpperName(server) << " as " << netos::UpperName(user) << " (connection "
            << connection << ").\n";
  return EXIT_DONE;
}

int RunLogout(const TArguments& args) {
  if (args.size() > 2) return BadUsage("logout [SERVER]");
  auto& client = netos::TWorkstationClient::Get();
  if (args.size() == 2) {
    std::uint16_t connection = 0;
    // Detaching needs a connection number, so the server's name is looked up first; a server this
    // workstation has no connection to is refused here.
    if (KrResult rc = client.FindConnection(args[1], connection); rc != KR_SUCCESS) return Refused("logout " + args[1], rc);
    if (KrResult rc = KrDetachServer(connection); rc != KR_SUCCESS) return Refused("logout " + args[1], rc);
    std::cout << "Logged out of " << netos::UpperName(args[1]) << ".\n";
    return EXIT_DONE;
  }
  for (const auto& connection : client.ListConnections()) {
    // The first refusal ends the command. Servers detached before it stay detached and have
    // already been reported line by line.
    if (KrResult rc = KrDetachServer(connection.id); rc != KR_SUCCESS) return Refused("logout " + connection.server, rc);
    std::cout << "Logged out of " << connection.server << ".\n";
  }
  return EXIT_DONE;
}

int RunMap(const TArguments& args) {
  if (args.size() != 3) return BadUsage("map LETTER: SERVER/VOL:PATH");
  char letter = ParseLetter(args[1]);
  if (letter == 0) return BadUsage("not a drive letter");
  const std::string& target = args[2];
  std::size_t slash = target.find_first_of("/\\");
  // The first slash, of either kind, must follow a server name and come before the colon.
  // "SRV/SYS:PUBLIC" passes with the slash at 3 and the colon at 7; "SYS:PUBLIC/X" is refused
  // because its colon at 3 precedes the slash at 10. A missing colon needs its own test, since
  // npos is never less than `slash`.
  if (slash == std::string::npos || slash == 0 || target.find(':') < slash || target.find(':') == std::string::npos)
    return BadUsage("map takes SERVER/VOL:PATH");
  std::string server = target.substr(0, slash);
  std::uint16_t connection = 0;
  // The server's name serves only to find the connection; the mapping call below still gets the
  // whole target. A server without a connection is refused, as this command doesn't attach to one.
  if (KrResult rc = KrFindServerConnection(server, connection); rc != KR_SUCCESS) return Refused("map " + server, rc);
  // The workstation's own mapping, as a login script made it: it stays after kvnet ends.
  netos::TWorkstationClient::KeepMappingsForWorkstation(true);
  if (KrResult rc = KrMapDrive(connection, 255, target, KR_MAP_DRIVE, 0, letter); rc != KR_SUCCESS)
    return Refused("map " + target, rc);
  std::cout << letter << ": = " << netos::UpperName(target) << "\n";
  return EXIT_DONE;
}

int RunUnmap(const TArguments& args) {
  if (args.size() != 2) return BadUsage("unmap LETTER:");
  char letter = ParseLetter(args[1]);
  if (letter == 0) return BadUsage("not a drive letter");
  // Only the letter varies in this call, so it alone tells which mapping goes; no server has to be
  // named.
  if (KrResult rc = KrMapDrive(0, 255, "", KR_REMOVE_DRIVE, 0, letter); rc != KR_SUCCESS)
    return Refused(std::string("unmap ") + letter + ":", rc);
  std::cout << letter << ": removed.\n";
  return EXIT_DONE;
}

}  // namespace kvnet
