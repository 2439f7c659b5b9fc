// ICON: Program Manager groups and items over a DDEML conversation on PROGMAN/PROGMAN.
//
// Every step is one command string built whole and sent as one execute; a step succeeds only on
// DDE_FACK. Texts that would close the command or its quoting early are refused before Program
// Manager is reached, so a group or caption cannot carry commands of its own.
#include <string>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/format/format.h"
#include "platform/win/ddeml.h"
#include "receiver/receiver.h"
#include "receiver/result_tables.h"

namespace receiver {

namespace {

enum TIconFunction { ICON_NONE, ICON_ADD, ICON_REPLACE, ICON_REMOVE };

// These three are compared with the whole status word, so a reply with further bits set beside one
// of them matches none of them.
constexpr DWORD STATUS_BUSY = 0x00004000;
constexpr DWORD STATUS_ACK_TIMEOUT = 0x00004005;
constexpr DWORD STATUS_ACK = 0x00008000;
constexpr DWORD EXECUTE_TIMEOUT = 0x0FFFFFFF;
// Program Manager that stays busy is given up on after this many tries.
constexpr int MAX_BUSY_TRIES = 64;

// DdeInitialize needs a callback, but this side only sends executes and skips notifications, so
// there is nothing for it to answer.
HDDEDATA CALLBACK ProgmanDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) { return nullptr; }

// One of the three characters anywhere is enough; a group such as A)][DeleteGroup(B is refused at
// its first ")". An empty text passes.
bool CarriesCommandText(const std::string& text) { return text.find_first_of(")]\"") != std::string::npos; }

}  // namespace

// Returns the status of the last try. When all 64 tries end busy or timed out, that status is
// returned and Step counts it as a failure.
DWORD ProgmanExecute(const std::string& command, DWORD instance, HCONV conversation) {
  (void)instance;
  std::vector<BYTE> data(command.begin(), command.end());
  // The terminating NUL is part of the data sent: "[ShowGroup(Main,3)]" has 19 characters and goes
  // out as 20 bytes.
  data.push_back(0);
  DWORD status = 0;
  for (int tries = 0; tries < MAX_BUSY_TRIES; ++tries) {
    // Cleared for each try, so a transaction that stores no status leaves 0 and ends the loop as a
    // failure instead of repeating on an old busy value.
    status = 0;
    DdeClientTransaction(data.data(), static_cast<DWORD>(data.size()), conversation, nullptr, CF_TEXT, XTYP_EXECUTE,
                         EXECUTE_TIMEOUT, &status);
    if (status != STATUS_BUSY && status != STATUS_ACK_TIMEOUT) break;
  }
  return status;
}

// On success the caller owns both the instance and the conversation and must hand them to
// ProgmanDisconnect. On nullptr there is nothing to release, because a failed connect has already
// uninitialized the instance.
HCONV ProgmanConnect(DWORD& instance) {
  instance = 0;
  if (DdeInitialize(&instance, ProgmanDdeCallback, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0) != DMLERR_NO_ERROR)
    return nullptr;
  HSZ service = DdeCreateStringHandle(instance, "PROGMAN", CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(instance, "PROGMAN", CP_WINANSI);
  HCONV conversation = service != nullptr && topic != nullptr ? DdeConnect(instance, service, topic, nullptr) : nullptr;
  if (service != nullptr) DdeFreeStringHandle(instance, service);
  if (topic != nullptr) DdeFreeStringHandle(instance, topic);
  if (conversation == nullptr) DdeUninitialize(instance);
  return conversation;
}

// The conversation belongs to the instance, so it is closed first. Call this only with a
// conversation that ProgmanConnect returned.
void ProgmanDisconnect(DWORD instance, HCONV conversation) {
  DdeDisconnect(conversation);
  DdeUninitialize(instance);
}

namespace {

bool Step(DWORD instance, HCONV conversation, std::string_view format, std::initializer_list<format::Arg> args) {
  return ProgmanExecute(format::Format(format, args), instance, conversation) == STATUS_ACK;
}

}  // namespace

std::int16_t AddProgmanItem(DWORD instance, HCONV conversation, TMailbox& mailbox, const std::string& group,
                            const std::string& caption, const std::string& command, const std::string& parameters,
                            const std::string& workingDirectory, bool replace) {
  // The first ShowGroup doubles as a test that the group exists; CreateGroup is sent only when it
  // is not acknowledged.
  if (!Step(instance, conversation, "[ShowGroup(%s,3)]", {group}) &&
      !Step(instance, conversation, "[CreateGroup(%s)]", {group}))
    return WriteResult(IconMessageTable, mailbox, 155);
  // AddItem and ReplaceItem name no group and act on the active one, so the group has to be
  // activated before them.
  if (!Step(instance, conversation, "[ShowGroup(%s,1)]", {group})) return WriteResult(IconMessageTable, mailbox, 162);
  // The result is ignored on purpose of the flow: an item that is not there yet cannot be
  // replaced, and the AddItem below still adds it.
  if (replace) Step(instance, conversation, "[ReplaceItem(%s)]", {caption});
  // The five commas leave four fields empty between caption and directory: notepad.exe, a.txt,
  // Notes and C:\W give [AddItem(notepad.exe a.txt,Notes,,,,,C:\W)].
  bool added = workingDirectory.empty()
                   ? Step(instance, conversation, "[AddItem(%s %s,%s)]", {command, parameters, caption})
                   : Step(instance, conversation, "[AddItem(%s %s,%s,,,,,%s)]",
                          {command, parameters, caption, workingDirectory});
  return WriteResult(IconMessageTable, mailbox, added ? 0 : 156);
}

std::int16_t RemoveProgmanItem(DWORD instance, HCONV conversation, TMailbox& mailbox, const std::string& group,
                               const std::string& caption) {
  if (!Step(instance, conversation, "[ShowGroup(%s,3)]", {group})) return WriteResult(IconMessageTable, mailbox, 160);
  if (!Step(instance, conversation, "[ShowGroup(%s,1)]", {group})) return WriteResult(IconMessageTable, mailbox, 162);
  // An empty caption means the group itself is to go, not an item in it.
  if (!caption.empty()) {
    if (!Step(instance, conversation, "[DeleteItem(%s)]", {caption})) return WriteResult(IconMessageTable, mailbox, 157);
  } else if (!Step(instance, conversation, "[DeleteGroup(%s)]", {group})) {
    return WriteResult(IconMessageTable, mailbox, 159);
  }
  return WriteResult(IconMessageTable, mailbox, 0);
}

std::int16_t RunIconCommand(TMailbox& mailbox) {
  std::vector<std::string> strings = mailbox.Strings();
  TIconFunction function = ICON_NONE;
  std::vector<std::string> texts;  // group, caption, command, parameters, working directory
  // Index 0 is the command word. Strings() yields no empty string, so token[0] is a real
  // character.
  for (std::size_t i = 1; i < strings.size(); ++i) {
    const std::string& token = strings[i];
    if (token[0] == '/' || token[0] == '-') {
      if (function != ICON_NONE) return WriteResult(IconMessageTable, mailbox, 154);
      // Only the first letter counts, so "/add" works like "/A"; a lone "/" gives 0 and ends in
      // 152.
      char letter = token.size() > 1 ? dos::ToUpperAscii(token[1]) : 0;
      if (letter == 'A') function = ICON_ADD;
      else if (letter == 'P') function = ICON_REPLACE;
      else if (letter == 'R') function = ICON_REMOVE;
      else return WriteResult(IconMessageTable, mailbox, 152);
      continue;
    }
    if (texts.size() == 5) return WriteResult(IconMessageTable, mailbox, 151);
    texts.push_back(token);
  }
  // Missing texts become empty ones. This has to precede the references below, since growing the
  // vector could move its elements.
  texts.resize(5);
  const std::string& group = texts[0];
  const std::string& caption = texts[1];
  const std::string& command = texts[2];
  if (group.empty()) return WriteResult(IconMessageTable, mailbox, 150);
  // Without a switch the function stays ICON_NONE, which is held to the same needs as an add and
  // runs as one.
  if (function != ICON_REMOVE && (caption.empty() || command.empty())) return WriteResult(IconMessageTable, mailbox, 150);
  for (const std::string& text : texts)
    if (CarriesCommandText(text)) return WriteResult(IconMessageTable, mailbox, 153);

  DWORD instance = 0;
  HCONV conversation = ProgmanConnect(instance);
  if (conversation == nullptr) return WriteResult(IconMessageTable, mailbox, 161);
  std::int16_t code = function == ICON_REMOVE
                          ? RemoveProgmanItem(instance, conversation, mailbox, group, caption)
                          : AddProgmanItem(instance, conversation, mailbox, group, caption, command, texts[3], texts[4],
                                           function == ICON_REPLACE);
  // Reached whether the steps succeeded or not, so a failed command also closes its conversation.
  ProgmanDisconnect(instance, conversation);
  return code;
}

}  // namespace receiver
