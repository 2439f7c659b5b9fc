// The LAN copy transfer session.
#include "workstation/kvftlc/session.h"

#include <array>
#include <cctype>
#include <cstring>

#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/format/format.h"
#include "platform/netos/krcalls/krcalls.h"
#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/kvlogacc.h"
#include "workstation/kvftlc/parent_mailbox.h"
#include "workstation/sfl/send_file_list.h"

namespace kvftlc {
namespace {

// Carries a transfer session from its command line to an exit code. Receiving walks the router
// list by record number and sending searches the log for queued records, but both arrive at
// TransferOneFile as a LogRecord, so one eligibility test serves both directions. TransferSettings
// holds the shared state, above all the router handle, and must be filled by ReadTransferSettings
// before OpenSendFileLists uses it. After a successful open, each way out of the session passes
// through CloseSendFileLists. The list and log calls return two codes, and both have to be zero
// for success.
constexpr const char* LC2050I = "LC2050I - Usage:\n      KVFTLC <connection> [<userid>] [<option>]\n";
constexpr const char* LC2051E = "LC2051E - Error opening communications config file.\n";
constexpr const char* LC2052E = "LC2052E - Connection not found in config file.\n";
constexpr const char* LC2053E = "LC2053E - Cannot use this connection.\n";
constexpr const char* LC2056E = "LC2056E - Unable to initialize local SFL access.\n";
constexpr const char* LC2057E = "LC2057E - Unable to open local SFL access.\n";
constexpr const char* LC2058E = "LC2058E - Unable to open router SFL access.\n";
constexpr const char* LC2060E = "LC2060E - Error writing to local SFL.\n";
constexpr const char* LC2063E = "LC2063E - Error reading PC configuration. RC=%d/%d\n";
constexpr const char* LC2064E = "LC2064E - Userid %s is not the user logged in at this workstation.\n";
constexpr const char* LC2065E = "LC2065E - No userid is specified for this connection.\n";
constexpr const char* LC2066I = "LC2066I - File transfer complete.\n";
constexpr const char* LC2067E = "LC2067E - Error logging start of transfer session.\n";
constexpr const char* LC2068E = "LC2068E - Error logging end of transfer session.\n";
constexpr const char* LCF001I = "LCF001I - Receiving files.\n";
constexpr const char* LCF011I = "LCF011I - Sending files.\n";
constexpr const char* LCF020E = "LCF020E - Error During File Transfer - Files May Still Be Queued\n\n";
constexpr const char* LCF023E = "LCF023E - Receiving acknowledgements.\n";
constexpr const char* USER_TERMINATED = "\nUser Terminated File Transfer\n";

void ShowCodes(int rc1, int rc2) { ShowTransferMessage(format::Format("Error codes: %d, %d\n", {rc1, rc2})); }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The router holds the records of every user: a session takes only those of the user logged in
// on the router's connection (the primary one when the router is not on a mapped drive). A
// workstation that is logged in nowhere has no user to hold the session to.
bool IsLoggedInUser(std::string_view userId, std::string_view routerPath) {
  std::uint16_t connection = 0;
  if (routerPath.size() >= 2 && routerPath[1] == ':' && std::isalpha(static_cast<unsigned char>(routerPath[0]))) {
    const auto drive = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(routerPath[0])) - 'A' + 1);
    std::uint16_t second = 0;
    std::array<char, krcalls::SERVER_PATH_SIZE> path{};
    // A failed lookup is reset to 0, which sends the search on to the primary connection.
    if (krcalls::KrDriveConnection(drive, 0, connection, nullptr, second, path) != 0) connection = 0;
  }
  if (connection == 0) (void)krcalls::KrGetPrimaryConnectionID(connection);
  if (connection == 0) return true;
  std::array<char, krcalls::OBJECT_NAME_SIZE> name{};
  std::uint16_t type = 0;
  std::uint32_t id = 0;
  // With a connection at hand, failing to learn its user refuses the session, unlike having no
  // connection, which lets it pass.
  if (krcalls::KrGetConnectionInformation(connection, name, type, id) != 0) return false;
  // An empty name leaves no user to compare with and passes. strnlen bounds the read in case the
  // name fills the array without a NUL.
  return name[0] == 0 || EqualNoCase(std::string_view(name.data(), ::strnlen(name.data(), name.size())), userId);
}

// A session-boundary record of the transfer log.
int LogSessionRecord(std::uint8_t qualifier, std::uint16_t& rc2) {
  wsacc::LogRecord record;
  record.hasKind = 1;
  record.kind = wsacc::LOG_KIND_SESSION;
  // The qualifier is what tells the two boundary records apart: 0 at the start, LOG_QUALIFIER_END
  // at the end.
  record.qualifier = qualifier;
  return wsacc::KvLogAddRecord(record, wsacc::LOG_RECORD_LENGTH, rc2);
}

// Delivers one record's file and records it; false when the phase must end.
bool TransferOneFile(TransferSettings& settings, TransferDirection direction, wsacc::LogRecord& log,
                     sfl::SendFileListRecord& routerRecord) {
  TransferContext& context = settings.context;
  std::string source;
  TransferTarget target;
  int copyResult = 0;
  // When no names can be built, nothing is copied and copyResult carries the error into the same
  // completion step that a failed copy goes through. A missing replace option counts as '0', which
  // leaves an existing target alone.
  if (BuildTransferNames(context, log, direction, source, target, copyResult)) {
    copyResult = CopyTransferFile(source, target, log.hasReplaceOption != 0 ? log.replaceOption : '0', direction);
  } else {
    // A send target that could not be made, or a received name outside the receive directory.
    ShowTransferMessage(format::Format(direction == TransferDirection::Send ? "LCF012I - File: - %-12s"
                                                                            : "LCF002I - File: - %-12s",
                                       {PathBaseName(codec::TextOf(log.fileName))}));
    // Room for a four-digit code and its NUL, such as 2005.
    char reason[5] = {};
    ReasonCodeForError(copyResult, reason);
    ShowTransferMessage(std::string(" *Error*  RC = ") + reason);
  }
  ShowTransferMessage("\n");

  bool abort = false;
  // Runs after a failed copy as well, because the failure has to be recorded with the file's
  // record. A stop asked for during the copy comes back through abort.
  const int failed = direction == TransferDirection::Receive
                         ? CompleteReceivedFile(context, copyResult, routerRecord, target.path, abort)
                         : CompleteSentFile(context, copyResult, log, target.path, abort);
  // The source is deleted or renamed only once the copy and its record have both succeeded;
  // otherwise a file still marked as queued could have lost its source. Deletion applies in both
  // directions, renaming only to a send. If the copy worked but its record did not, the target is
  // taken back.
  if (copyResult == 0 && failed == 0) {
    if (log.hasAction != 0 && log.action == '3')
      dos::DeleteFile(source);
    else if (direction == TransferDirection::Send && log.hasRenameExtension != 0 && log.renameExtension[0] != 0)
      dos::RenameFile(source, RenamedSourceName(source, codec::TextOf(log.renameExtension)));
  } else if (copyResult == 0) {
    UndoTransferTarget(target);  // the copy took back its own failures already
  }
  // Tested before CheckUserAbort, so a stop already reported during the copy is not announced a
  // second time.
  if (abort) {
    ShowTransferMessage(LCF020E);
    return false;
  }
  if (CheckUserAbort()) {
    ShowTransferMessage(USER_TERMINATED);
    return false;
  }
  // Also reached when this file failed without an abort: the failure is on record, and the next
  // file gets its turn.
  return true;
}

}  // namespace

// Works in two passes. The first puts the arguments in upper case and opens the parent mailbox, so
// that the refusals of the second pass reach the parent and not standard output. Nothing on the
// router or in the log is opened here, which is why a refusal leaves both as they were.
int ReadTransferSettings(std::vector<std::string> arguments, TransferSettings& settings) {
  for (std::string& argument : arguments) {
    for (char& c : argument) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A prefix test: /Pmain has become /PMAIN, and MAIN is the suffix. A second /P creates no
    // further mailbox.
    if (argument.rfind("/P", 0) == 0 && !settings.parentMode) {
      if (CreateParentMailbox(std::string_view(argument).substr(2)) != 0) return TRANSFER_EXIT_FAILED;
      settings.parentMode = true;
    }
  }
  // Options count too, so LAN1 JSMITH /T /R is one too many.
  if (arguments.size() > 3) {
    ShowTransferMessage(LC2050I);
    return TRANSFER_EXIT_FAILED;
  }
  wsacc::PcConfigBlock& config = settings.context.config;
  std::uint16_t rc2 = 0;
  if (int rc1 = wsacc::KvCfgReadPcConfig(config, wsacc::PC_CONFIG_LENGTH, rc2); rc1 != 0 || rc2 != 0) {
    ShowTransferMessage(format::Format(LC2063E, {rc1, rc2}));
    return TRANSFER_EXIT_FAILED;
  }
  // From a successful open down to the common CloseCommConfig, each early return has to close the
  // configuration itself.
  if (int rc = OpenCommConfig(codec::TextOf(config.commConfigPath), CommConfigKey()); rc != 0) {
    ShowTransferMessage(LC2051E);
    ShowCodes(rc, 0);
    return TRANSFER_EXIT_FAILED;
  }
  bool connectionNamed = false;
  std::string userId;
  // An option uses up its position. With "/R CONN" the connection's place is taken, so the default
  // connection is used and CONN is the user id; a plain word in third place is refused.
  for (std::size_t position = 0; position < arguments.size(); ++position) {
    const std::string& argument = arguments[position];
    if (argument == "/T") {
      settings.skipReceive = true;
    } else if (argument == "/R") {
      settings.skipSend = true;
    } else if (argument.rfind("/P", 0) == 0) {
    } else if (position == 0) {
      if (FindCommConfigConnection(argument, settings.connection) != 0) {
        CloseCommConfig();
        ShowTransferMessage(LC2052E);
        return TRANSFER_EXIT_FAILED;
      }
      connectionNamed = true;
    } else if (position == 1) {
      userId = argument;
    } else {
      CloseCommConfig();
      ShowTransferMessage(LC2052E);
      return TRANSFER_EXIT_FAILED;
    }
  }
  if (!connectionNamed) {
    std::string name(codec::TextOf(config.defaultConnection));
    // Brings the configured name to the same upper case as one typed on the command line, so lan1
    // finds LAN1.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (FindCommConfigConnection(name, settings.connection) != 0) {
      CloseCommConfig();
      ShowTransferMessage(LC2052E);
      return TRANSFER_EXIT_FAILED;
    }
  }
  CloseCommConfig();
  if (std::string_view(settings.connection.connectionType) != "OS2LAN") {
    ShowTransferMessage(LC2053E);
    return TRANSFER_EXIT_FAILED;
  }
  // A user id the session cannot hold whole would address somebody else's records.
  if (userId.size() > SESSION_USER_ID_LENGTH) {
    ShowTransferMessage(LC2050I);
    return TRANSFER_EXIT_FAILED;
  }
  // The connection's user id is only a fallback; one given on the command line goes first.
  if (userId.empty()) userId = settings.connection.userId;
  if (userId.empty()) {
    ShowTransferMessage(LC2065E);
    return TRANSFER_EXIT_FAILED;
  }
  settings.context.sessionUserId = userId;
  settings.context.receiveDirectory = settings.connection.receivePath[0] != 0
                                          ? std::string(settings.connection.receivePath)
                                          : std::string(codec::TextOf(config.receiveDirectory));
  settings.context.remotePath = settings.connection.remotePath;
  // OpenSendFileLists appends the list's file name directly to this path, so the separator must be
  // there by then.
  AddTrailingBackslash(settings.context.remotePath);
  if (!IsLoggedInUser(userId, settings.context.remotePath)) {
    ShowTransferMessage(format::Format(LC2064E, {userId}));
    return TRANSFER_EXIT_FAILED;
  }
  return 0;
}

int OpenSendFileLists(TransferSettings& settings) {
  const ConnectionRecord& connection = settings.connection;
  std::string routerPath = settings.context.remotePath;
  // The list is named after the connection's user id, or its name if it has none, not after the
  // session's user id. With LAN1 and CONN on the command line the list is still
  // F:\ROUTER\JSMITH.SFL, and CONN merely selects records within it.
  routerPath += connection.userId[0] != 0 ? connection.userId : connection.name;
  routerPath += ".SFL";
  std::uint16_t& handle = settings.context.routerHandle;
  std::uint16_t rc2 = 0;
  int rc1 = sfl::AllocateSflHandle(handle, routerPath, rc2);
  if (rc1 == 0 && rc2 == 0) rc1 = sfl::OpenSendFileList(handle, sfl::SFL_MODE_UPDATE, rc2);
  if (rc1 != 0 || rc2 != 0) {
    // A separate variable, so that releasing the handle does not overwrite the rc2 shown just
    // below.
    std::uint16_t ignored = 0;
    sfl::ReleaseSflHandle(handle, ignored);
    ShowTransferMessage(LC2058E);
    ShowCodes(rc1, rc2);
    return TRANSFER_EXIT_ROUTER_OPEN;
  }
  if ((rc1 = wsacc::KvLogInit(settings.context.config, wsacc::PC_CONFIG_LENGTH, "KVFTLC", rc2)) != 0 || rc2 != 0) {
    ShowTransferMessage(LC2056E);
    ShowCodes(rc1, rc2);
    std::uint16_t ignored = 0;
    sfl::ReleaseSflHandle(handle, ignored);
    return TRANSFER_EXIT_FAILED;
  }
  if ((rc1 = wsacc::KvLogOpen(wsacc::KVLOG_MODE_UPDATE, rc2)) != 0 || rc2 != 0) {
    ShowTransferMessage(LC2057E);
    ShowCodes(rc1, rc2);
    CloseSendFileLists(settings);
    return TRANSFER_EXIT_FAILED;
  }
  return 0;
}

// Closes each side before giving up its handle or access. It also runs when the log could not be
// opened, so the codes are dropped.
void CloseSendFileLists(TransferSettings& settings) {
  std::uint16_t rc2 = 0;
  sfl::CloseSendFileList(settings.context.routerHandle, rc2);
  sfl::ReleaseSflHandle(settings.context.routerHandle, rc2);
  wsacc::KvLogClose(rc2);
  wsacc::KvLogEnd(rc2);
}

// Decides whether a queued record belongs to this session. Where the workstation has a node id,
// the node alone decides and the user is not looked at; elsewhere a receive needs the session's
// user and a send needs nothing more. Mode 1 looks at the acknowledgement's user and node in place
// of the addressee's.
bool IsRecordEligible(const TransferSettings& settings, const wsacc::LogRecord& record, TransferDirection direction,
                      int mode) {
  if (record.hasKind == 0 || (record.kind & wsacc::LOG_KIND_QUEUED) == 0) return false;
  if ((record.qualifier & (wsacc::LOG_QUALIFIER_HELD | wsacc::LOG_QUALIFIER_PROCESSED)) != 0) return false;
  const bool userPresent = mode == 0 ? record.hasUserId != 0 : record.hasAckUserId != 0;
  const std::string_view user = codec::TextOf(mode == 0 ? record.userId : record.ackUserId);
  const bool nodePresent = mode == 0 ? record.hasNodeId != 0 : record.hasAckNodeId != 0;
  const std::string_view node = codec::TextOf(mode == 0 ? record.nodeId : record.ackNodeId);
  const wsacc::PcConfigBlock& config = settings.context.config;
  const std::string_view ownNode = codec::TextOf(config.nodeId);
  if (config.nodeIdFlag != 0 && !ownNode.empty()) {
    // A record without a node, or with "*", goes in neither direction. For own node NODEA, nodea
    // is received and NODEB is sent.
    if (!nodePresent || node.empty() || node == "*") return false;
    const bool own = EqualNoCase(node, ownNode);
    return direction == TransferDirection::Receive ? own : !own;
  }
  if (direction == TransferDirection::Send) return true;
  return userPresent && EqualNoCase(user, settings.context.sessionUserId);
}

// Ends normally only when the source reports its last record; another error, or a false from
// TransferOneFile, ends the phase with -1. A record that is not eligible is passed over silently.
int RunTransferPhase(TransferSettings& settings, TransferDirection direction) {
  const bool receive = direction == TransferDirection::Receive;
  ShowTransferMessage(receive ? LCF001I : LCF011I);
  wsacc::LogRecord log;
  sfl::SendFileListRecord routerRecord;
  wsacc::LogSelectionKey key;
  std::uint16_t number = 1;
  for (bool first = true;; first = false) {
    std::uint16_t rc2 = 0;
    int rc1 = 0;
    if (receive) {
      rc1 = sfl::ReadSflRecord(settings.context.routerHandle, routerRecord, number++, rc2);
      // Both codes must match, so a different read error falls through to the failure below.
      if (rc1 == sfl::SFL_RC1_BEYOND_END && rc2 == sfl::SFL_RC_END_OF_FILE) break;
    } else {
      if (first) {
        // The key is cleared before its one condition is set, so no leftover field narrows the
        // search.
        wsacc::KvLogClearKey(key, wsacc::LOG_KEY_LENGTH);
        key.hasKinds = 1;
        key.kinds = wsacc::LOG_KIND_QUEUED;
        rc1 = wsacc::KvLogFindFirst(key, wsacc::LOG_KEY_LENGTH, log, wsacc::LOG_RECORD_LENGTH, rc2);
      } else {
        rc1 = wsacc::KvLogFindNext(log, wsacc::LOG_RECORD_LENGTH, rc2);
      }
      if (rc2 == wsacc::KVLOG_RC_NO_RECORD && rc1 == dos::DOSERR_NO_MORE_FILES) break;
    }
    if (rc1 != 0 || rc2 != 0) {
      // Only "no more records" ends a phase normally.
      ShowTransferMessage(LCF020E);
      return TRANSFER_EXIT_FAILED;
    }
    // Sends need no conversion, since the search already yields log records. For a receive,
    // routerRecord is kept as well, because completion updates the list from it.
    if (receive) ConvertSflToLog(log, routerRecord);
    if (!IsRecordEligible(settings, log, direction, 0)) continue;
    if (!TransferOneFile(settings, direction, log, routerRecord)) return TRANSFER_EXIT_FAILED;
  }
  ShowTransferMessage("\n");
  return 0;
}

// Copies acknowledgements addressed to the session's user into the log and marks them taken on the
// router. No file moves. A record that cannot be logged or marked shows a message, and the loop
// goes on without changing the result.
int RunAcknowledgePhase(TransferSettings& settings) {
  sfl::SflSelection selection;
  selection.hasStatus = 1;
  selection.status = sfl::SFL_STATUS_ACKNOWLEDGE;
  selection.hasAckUserId = 1;
  codec::CopyText(selection.ackUserId, settings.context.sessionUserId);
  sfl::SendFileListRecord routerRecord;
  wsacc::LogRecord log;
  const std::uint16_t handle = settings.context.routerHandle;
  std::uint16_t rc2 = 0;
  int rc1 = sfl::FindFirstSflRecord(handle, selection, routerRecord, rc2);
  while (rc1 == 0 && rc2 == 0) {
    ConvertSflToLog(log, routerRecord);
    // IsRecordEligible turns away records without the queued bit. It is lent for the test and
    // removed again before the record is logged.
    log.kind = static_cast<std::uint8_t>(log.kind | wsacc::LOG_KIND_QUEUED);
    if (IsRecordEligible(settings, log, TransferDirection::Receive, 1)) {
      log.kind = static_cast<std::uint8_t>(log.kind & ~wsacc::LOG_KIND_QUEUED);
      // The list's file name is the router's copy; the log gets the name the file was sent under,
      // for example DATA.BIN.
      log.hasFileName = log.hasRemoteName;
      codec::CopyText(log.fileName, codec::TextOf(log.remoteName));
      // Kept apart from rc2, which the loop condition still needs for the search.
      std::uint16_t addRc2 = 0;
      if (wsacc::KvLogAddRecord(log, wsacc::LOG_RECORD_LENGTH, addRc2) != 0 || addRc2 != 0) {
        ShowTransferMessage(LC2060E);
      } else {
        // Marked only after the log has the record, so an acknowledgement that could not be logged
        // stays open for a later session. The status is built anew because the conversion cleared
        // the taken bit.
        routerRecord.status = sfl::SFL_STATUS_ACKNOWLEDGE | sfl::SFL_STATUS_TAKEN;
        std::uint16_t writeRc2 = 0;
        if (sfl::WriteSflRecord(handle, routerRecord, routerRecord.recordNumber, writeRc2) != 0 || writeRc2 != 0)
          ShowTransferMessage(LCF020E);
      }
    }
    rc1 = sfl::FindNextSflRecord(handle, routerRecord, rc2);
  }
  // The search ends normally with a zero first code and SFL_RC_NO_MATCH in the second.
  if (rc1 == 0 && rc2 == sfl::SFL_RC_NO_MATCH) return 0;
  ShowTransferMessage(LCF020E);
  return TRANSFER_EXIT_FAILED;
}

int RunTransferSession(std::vector<std::string> arguments) {
  TransferSettings settings;
  if (int rc = ReadTransferSettings(std::move(arguments), settings); rc != 0) return rc;
  if (int rc = OpenSendFileLists(settings); rc != 0) return rc;
  std::uint16_t rc2 = 0;
  if (int rc1 = LogSessionRecord(0, rc2); rc1 != 0 || rc2 != 0) {
    ShowTransferMessage(LC2067E);
    CloseSendFileLists(settings);
    // The failure may be in rc2 alone; returning a zero rc1 would then look like success.
    return rc1 != 0 ? rc1 : TRANSFER_EXIT_FAILED;
  }
  // A failed receive phase keeps the send phase from starting. Either failure leaves the log with
  // a start record but no end record.
  if ((!settings.skipReceive && RunTransferPhase(settings, TransferDirection::Receive) != 0) ||
      (!settings.skipSend && RunTransferPhase(settings, TransferDirection::Send) != 0)) {
    CloseSendFileLists(settings);
    return TRANSFER_EXIT_FAILED;
  }
  ShowTransferMessage(LCF023E);
  // The result is not used: a failed acknowledgement phase has shown its message, and the session
  // still gets its end record and can exit with 0.
  RunAcknowledgePhase(settings);
  const int rc1 = LogSessionRecord(wsacc::LOG_QUALIFIER_END, rc2);
  const bool endFailed = rc1 != 0 || rc2 != 0;
  if (endFailed) ShowTransferMessage(LC2068E);
  ShowTransferMessage(LC2066I);
  CloseSendFileLists(settings);
  // A missing end record makes the exit code nonzero even though the transfers themselves have
  // finished.
  return endFailed ? (rc1 != 0 ? rc1 : TRANSFER_EXIT_FAILED) : TRANSFER_EXIT_OK;
}

}  // namespace kvftlc
