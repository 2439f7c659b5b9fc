// The DDE management library's client: instances, string handles, conversations and
// synchronous execute transactions, spoken as plain DDE messages.
//
// Invariants: a conversation handle is its hidden window's handle and names a live conversation
// of a live instance; at most one synchronous transaction runs in an instance at a time
// (another is DMLERR_REENTRANCY); the command block of an execute is freed when its acknowledge
// arrives, or when the wait gives up.
#include "platform/win/ddeml.h"

#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include "platform/win/core.h"
#include "platform/win/desktop.h"

namespace win::detail {
namespace {

// Runs the client side of DDE conversations, turning synchronous calls into posted messages and a
// nested message loop. DdeInitialize creates an instance, DdeConnect gives it a conversation with
// a hidden window, and ConversationProc records the partner's answers in that conversation's
// record. DdeClientTransaction and EndConversation wait in PumpUntil for those records to change.
// Messages dispatched there can run program code that ends conversations or instances, so callers
// look their records up again afterwards instead of keeping pointers.
constexpr const char* CONVERSATION_CLASS = "KvDdeConversation";
// Upper bound of one sleep in PumpUntil, so a partner that vanishes is noticed well before a long
// time-out ends.
constexpr int WAIT_SLICE_MS = 250;
constexpr int TERMINATE_WAIT_MS = 1000;

struct TDdeInstance {
  PFNCALLBACK callback = nullptr;
  DWORD commands = 0;
  UINT lastError = DMLERR_NO_ERROR;
  // Window words of the established conversations, which DdeUninitialize must end; DdeConnect adds
  // one only after a partner has answered.
  std::set<WORD> conversations;
  std::map<WORD, int> strings;  // the instance's string handles (atoms) with their counts
  // Belongs to the instance, not to a conversation, so a second conversation cannot start a
  // transaction meanwhile either.
  bool inTransaction = false;
};

struct TConversation {
  DWORD instance = 0;
  HWND partner = nullptr;
  // Set while the broadcast of DdeConnect runs; it decides whether WM_DDE_ACK carries atoms or a
  // status and a block.
  bool initiating = false;
  bool acknowledged = false;
  WORD ackStatus = 0;
  // Kept only for comparison: ConversationProc has already freed this block when the waiting
  // transaction reads the word.
  WORD ackBlock = 0;
  bool terminated = false;
};

struct TDdeState {
  std::map<DWORD, TDdeInstance> instances;
  std::map<WORD, TConversation> conversations;  // by window
  // Starts at 1 because DdeInitialize takes an id of 0 as a request for a new instance.
  DWORD nextInstance = 1;
};

TDdeState& Dde() {
  static TDdeState state;
  return state;
}

TDdeInstance* InstanceOf(DWORD instance) {
  auto it = Dde().instances.find(instance);
  return it != Dde().instances.end() ? &it->second : nullptr;
}

TConversation* ConversationOf(HWND window) {
  auto it = Dde().conversations.find(HandleToWord(window));
  return it != Dde().conversations.end() ? &it->second : nullptr;
}

// The callback may disconnect and so erase the conversation, so the reference must not be used
// after the call.
void NotifyDisconnect(TConversation& conversation, HWND window) {
  TDdeInstance* instance = InstanceOf(conversation.instance);
  if (instance == nullptr || instance->callback == nullptr || (instance->commands & CBF_SKIP_DISCONNECTS)) return;
  instance->callback(XTYP_DISCONNECT, 0, WordToHandle<HCONV>(HandleToWord(window)), nullptr, nullptr, nullptr, 0, 0);
}

LRESULT CALLBACK ConversationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TConversation* conversation = ConversationOf(window);
  HWND sender = WordToHandle<HWND>(static_cast<WORD>(wParam));
  // Messages sent while the window is being created or destroyed find no record, because
  // DdeConnect adds it after creation and EndConversation erases it before destruction.
  if (conversation == nullptr) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_DDE_ACK:
      if (conversation->initiating) {
        // The answer's atoms are the client's to delete.
        UINT_PTR application = 0, topic = 0;
        UnpackDDElParam(WM_DDE_ACK, lParam, &application, &topic);
        if (application != 0) GlobalDeleteAtom(static_cast<ATOM>(application));
        if (topic != 0) GlobalDeleteAtom(static_cast<ATOM>(topic));
        // The first server to answer becomes the partner; each later one is told to terminate, so
        // one connect yields one conversation.
        if (conversation->partner == nullptr) conversation->partner = sender;
        else PostMessage(sender, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
        return 0;
      }
      // An acknowledge from any other window is ignored, and its block is left alone.
      if (sender == conversation->partner) {
        UINT_PTR status = 0, block = 0;
        // The low word is the status and the high word the block: 0x12348000 gives status 0x8000,
        // which is DDE_FACK, and block 0x1234.
        UnpackDDElParam(WM_DDE_ACK, lParam, &status, &block);
        conversation->acknowledged = true;
        conversation->ackStatus = static_cast<WORD>(status);
        conversation->ackBlock = static_cast<WORD>(block);
        if (block != 0) GlobalFree(WordToHandle<HGLOBAL>(static_cast<WORD>(block)));
      }
      return 0;
    case WM_DDE_TERMINATE:
      // The flag is set before the callback runs, so a DdeDisconnect made inside it neither posts
      // another terminate nor waits, and a repeated terminate is not reported twice.
      if (sender == conversation->partner && !conversation->terminated) {
        conversation->terminated = true;
        NotifyDisconnect(*conversation, window);
      }
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

void EnsureConversationClass() {
  WNDCLASS existing;
  // The class is registered on the first connect and found here by the later ones.
  if (GetClassInfo(nullptr, CONVERSATION_CLASS, &existing)) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = ConversationProc;
  wc.lpszClassName = CONVERSATION_CLASS;
  RegisterClass(&wc);
}

// Dispatches the program's messages until done() holds, the partner is gone or the time is up;
// false on the time-out. A program alone on its desktop cannot be answered by anyone once its
// queue is empty, so it stops there.
template <typename Done>
bool PumpUntil(Done done, HWND partner, DWORD timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    MSG msg;
    // Takes messages for all the program's windows, not just the conversation's, so any window
    // procedure may run during the wait. Time and partner are checked only once the queue is
    // empty, so an answer already queued still counts.
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit message has been removed from the queue, so it is posted again for the
        // program's own loop to end on.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      continue;
    }
    if (!DesktopJoined()) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!IsWindow(partner)) return false;
    // With 600 ms left the sleeps are at most 250, 250 and 100 ms; done() and the queue are
    // checked again after each.
    DesktopWaitUpTo(static_cast<std::uint64_t>(std::min<long long>(left.count(), WAIT_SLICE_MS)));
  }
  return true;
}

// Ends a conversation from this side: posts a terminate, waits briefly for the partner's, then
// drops the record and the window whether or not it came. If the partner has already terminated or
// gone, nothing is posted or awaited.
void EndConversation(HWND window) {
  TConversation* conversation = ConversationOf(window);
  if (conversation == nullptr) return;
  if (!conversation->terminated && IsWindow(conversation->partner)) {
    PostMessage(conversation->partner, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
    HWND partner = conversation->partner;
    PumpUntil([window] { TConversation* c = ConversationOf(window); return c == nullptr || c->terminated; }, partner,
              TERMINATE_WAIT_MS);
  }
  // The wait may have run a nested DdeDisconnect, so record and instance are looked up afresh and
  // either may be missing.
  if (TConversation* left = ConversationOf(window))
    if (TDdeInstance* instance = InstanceOf(left->instance)) instance->conversations.erase(HandleToWord(window));
  Dde().conversations.erase(HandleToWord(window));
  DestroyWindow(window);
}

}  // namespace
}  // namespace win::detail

using namespace win::detail;

UINT DdeInitialize(LPDWORD instance, PFNCALLBACK callback, DWORD commands, DWORD) {
  if (instance == nullptr || callback == nullptr) return DMLERR_INVALIDPARAMETER;
  // A nonzero id updates an existing instance: callback and flags are replaced, while its
  // conversations, strings and last error stay.
  if (*instance != 0) {
    TDdeInstance* existing = InstanceOf(*instance);
    if (existing == nullptr) return DMLERR_INVALIDPARAMETER;
    existing->callback = callback;
    existing->commands = commands;
    return DMLERR_NO_ERROR;
  }
  TDdeState& state = Dde();
  DWORD id = state.nextInstance++;
  state.instances[id] = TDdeInstance{callback, commands, DMLERR_NO_ERROR, {}, {}, false};
  *instance = id;
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
  TDdeInstance* entry = InstanceOf(instance);
  if (entry == nullptr) return FALSE;
  // Works on a copy because EndConversation erases from the instance's own set, which would break
  // the iteration.
  std::set<WORD> conversations = entry->conversations;
  for (WORD window : conversations) EndConversation(WordToHandle<HWND>(window));
  // Gives back each atom reference the program did not free: a string created three times and
  // freed once is deleted twice here.
  if (TDdeInstance* left = InstanceOf(instance))
    for (auto& [atom, count] : left->strings)
      for (int i = 0; i < count; ++i) GlobalDeleteAtom(atom);
  Dde().instances.erase(instance);
  return TRUE;
}

HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, int) {
  TDdeInstance* entry = InstanceOf(instance);
  if (entry == nullptr) return nullptr;
  // Null or empty text gives no handle and leaves the last error as it was.
  if (text == nullptr || *text == 0) return nullptr;
  ATOM atom = GlobalAddAtom(text);
  if (atom == 0) {
    entry->lastError = DMLERR_SYS_ERROR;
    return nullptr;
  }
  // Each creation takes one more reference to the atom, and the count must match it for
  // DdeFreeStringHandle and DdeUninitialize.
  ++entry->strings[atom];
  return WordToHandle<HSZ>(atom);
}

// A handle the instance made is freed even when its atom went already (a partner that took a
// reference to it has died meanwhile).
BOOL DdeFreeStringHandle(DWORD instance, HSZ text) {
  TDdeInstance* entry = InstanceOf(instance);
  if (entry == nullptr || text == nullptr) return FALSE;
  // Only handles this instance created can be freed through it, and only as often as they were
  // created.
  auto it = entry->strings.find(HandleToWord(text));
  if (it == entry->strings.end()) return FALSE;
  if (--it->second == 0) entry->strings.erase(it);
  GlobalDeleteAtom(HandleToWord(text));
  return TRUE;
}

// A null buffer asks for the length alone. Otherwise the text is cut to fit and the copied count
// returned: "System" with a room of 4 gives "Sys" and 3.
DWORD DdeQueryString(DWORD instance, HSZ text, LPSTR buffer, DWORD room, int) {
  if (InstanceOf(instance) == nullptr || text == nullptr) return 0;
  char name[256] = {};
  UINT length = GlobalGetAtomName(HandleToWord(text), name, sizeof name);
  if (buffer == nullptr) return length;
  return static_cast<DWORD>(CopyToBuffer(std::string_view(name, length), buffer, static_cast<int>(room)));
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT) {
  TDdeInstance* entry = InstanceOf(instance);
  if (entry == nullptr) return nullptr;
  EnsureConversationClass();
  HWND window = CreateWindow(CONVERSATION_CLASS, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) {
    entry->lastError = DMLERR_SYS_ERROR;
    return nullptr;
  }
  WORD key = HandleToWord(window);
  // The record must exist before the broadcast, since servers answer while SendMessage is still
  // running and ConversationProc needs somewhere to store the partner.
  TConversation& conversation = Dde().conversations[key];
  conversation.instance = instance;
  conversation.initiating = true;
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(window),
              MAKELPARAM(HandleToWord(service), HandleToWord(topic)));
  // Looked up again because handlers run during the broadcast may have removed the conversation or
  // the instance.
  TConversation* made = ConversationOf(window);
  TDdeInstance* still = InstanceOf(instance);
  if (made == nullptr || still == nullptr || made->partner == nullptr) {
    Dde().conversations.erase(key);
    DestroyWindow(window);
    if (still != nullptr) still->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  // From here on an acknowledge is read as the answer to a transaction, no longer as an offer to
  // converse.
  made->initiating = false;
  still->conversations.insert(key);
  return WordToHandle<HCONV>(key);
}

BOOL DdeDisconnect(HCONV conversation) {
  HWND window = WordToHandle<HWND>(HandleToWord(conversation));
  if (ConversationOf(window) == nullptr) return FALSE;
  EndConversation(window);
  return TRUE;
}

// Supports only synchronous XTYP_EXECUTE: copies the command into a shared block, posts it and
// waits for the acknowledge. Returns a nonnull marker, not a data handle to free, when the partner
// accepts. On failure it returns null, and the reason is in DdeGetLastError if the instance still
// exists.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD length, HCONV conversationHandle, HSZ, UINT, UINT type,
                              DWORD timeout, LPDWORD result) {
  HWND window = WordToHandle<HWND>(HandleToWord(conversationHandle));
  TConversation* conversation = ConversationOf(window);
  if (result != nullptr) *result = 0;
  if (conversation == nullptr) return nullptr;
  DWORD instanceId = conversation->instance;
  TDdeInstance* instance = InstanceOf(instanceId);
  if (instance == nullptr) return nullptr;
  // A length of 0xFFFFFFFF marks data as a handle instead of bytes, which the copy below could not
  // read.
  if (type != XTYP_EXECUTE || timeout == TIMEOUT_ASYNC || data == nullptr || length == 0 || length == 0xFFFFFFFF) {
    instance->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  if (instance->inTransaction) {
    instance->lastError = DMLERR_REENTRANCY;
    return nullptr;
  }
  if (conversation->terminated || !IsWindow(conversation->partner)) {
    instance->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length);
  void* bytes = block != nullptr ? GlobalLock(block) : nullptr;
  if (bytes == nullptr) {
    if (block != nullptr) GlobalFree(block);
    instance->lastError = DMLERR_MEMORY_ERROR;
    return nullptr;
  }
  std::memcpy(bytes, data, length);
  GlobalUnlock(block);
  // Must be cleared before posting, or the acknowledge of an earlier transaction would end the
  // wait at once.
  conversation->acknowledged = false;
  HWND partner = conversation->partner;
  if (!PostMessage(partner, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(window),
                   PackDDElParam(WM_DDE_EXECUTE, 0, HandleToWord(block)))) {
    GlobalFree(block);
    instance->lastError = DMLERR_POSTMSG_FAILED;
    return nullptr;
  }
  // Stays set while PumpUntil dispatches messages, so a handler that calls back in gets
  // DMLERR_REENTRANCY.
  instance->inTransaction = true;
  bool answered = PumpUntil(
      [window] {
        // The lambda searches by window each time because the record may be erased during the
        // wait; a missing record ends it.
        TConversation* c = ConversationOf(window);
        return c == nullptr || c->acknowledged || c->terminated;
      },
      partner, timeout);
  instance = InstanceOf(instanceId);
  if (instance == nullptr) return nullptr;
  instance->inTransaction = false;
  conversation = ConversationOf(window);
  // An acknowledge counts even if the partner terminated right after it; a terminate alone ends
  // the wait but is reported as DMLERR_SERVER_DIED.
  if (!answered || conversation == nullptr || !conversation->acknowledged) {
    GlobalFree(block);  // nobody will answer for it now
    bool died = conversation == nullptr || conversation->terminated || !IsWindow(partner);
    instance->lastError = died ? DMLERR_SERVER_DIED : DMLERR_EXECACKTIMEOUT;
    return nullptr;
  }
  // When the acknowledge names this block, ConversationProc has freed it already, and freeing it
  // here would be a second time.
  if (conversation->ackBlock != HandleToWord(block)) GlobalFree(block);  // an answer without it
  WORD status = conversation->ackStatus;
  if (result != nullptr) *result = status;
  if (status & DDE_FACK) return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(TRUE));
  // Status 0x4000 gives DMLERR_BUSY; one with neither DDE_FACK nor DDE_FBUSY gives
  // DMLERR_NOTPROCESSED.
  instance->lastError = (status & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
  return nullptr;
}

// Reading clears the error, so a second call in a row returns DMLERR_NO_ERROR; successful calls do
// not clear it.
UINT DdeGetLastError(DWORD instance) {
  TDdeInstance* entry = InstanceOf(instance);
  if (entry == nullptr) return DMLERR_DLL_NOT_INITIALIZED;
  UINT error = entry->lastError;
  entry->lastError = DMLERR_NO_ERROR;
  return error;
}
