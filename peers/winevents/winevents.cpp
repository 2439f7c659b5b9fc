// kvwinevents: the stand-in for the Windows event processor. It answers the hello and the
// requests of the registered message "EVENTS" in the request block its clients share with it,
// and keeps its schedule in "<workstation>/winevents.txt", a file a person can read and edit.
//
//   kvwinevents [--unavailable] [--capacity N] [--refuse]   serve (prints "ready")
//   kvwinevents --list                                      print the schedule file
//
// --unavailable answers the count request with "not available"; --capacity bounds the schedule
// (20 unless given); --refuse answers add, modify and remove with failure. On WM_CLOSE it says
// goodbye to every client that said hello. Status (11) answers an event's state and name; the
// times (7) are taken and answered 0.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/receiver_records.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/ui/program.h"
#include "platform/win/win.h"
#include "platform/win/windows.h"

namespace {

using common::WindowsEventRecord;

// Turns messages sent to one window into reads and rewrites of the schedule file. main parses the
// options into g_state, then ProcessorMain registers the message and the window class, makes the
// window and pumps messages. ProcessorProc hands the registered message to OnEvents, which keeps
// the client list and passes a locked request block to Answer. Answer loads the whole schedule
// afresh, works on that vector and saves it again after a change, so no schedule is held in memory
// between requests. g_state carries the options, the message number and the clients across these
// calls, so it must be filled before the window exists.
constexpr const char* CLASS_NAME = "KvWinEvents";
constexpr const char* CAPTION = "Windows Event Processor";

struct TProcessorState {
  // Zero until ProcessorMain registers the message; ProcessorProc tests for that because 0 is also
  // WM_NULL.
  UINT message = 0;
  bool unavailable = false;
  bool refuse = false;
  std::size_t capacity = 20;
  // Window handles cut to words, as they travel in lParam. Being a set, it keeps one entry for a
  // client that says hello twice, so that client gets one goodbye.
  std::set<WORD> clients;
};

TProcessorState g_state;

std::string ScheduleFile() { return (dos::WorkstationRoot() / "winevents.txt").string(); }

// Bounded by N because SetField may fill a field to its last byte and leave no NUL.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Texts are written as they are, with '%' and control characters as %XX.
std::string Escape(const std::string& text) {
  // Escaping line breaks keeps a value on one line of the file, and escaping '%' keeps Unescape
  // from misreading it. "50%" followed by a tab becomes "50%25%09". A trailing carriage return is
  // written as %0D, so the '\r' that Load strips is never part of a value saved here.
  std::string out;
  // The unsigned type matters: as a signed char, a byte of 0x80 or more would be negative, pass
  // the test below 0x20 and be escaped.
  for (unsigned char c : text) {
    if (c == '%' || c < 0x20) {
      // Room for '%', two hex digits and the NUL.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reverses Escape. A '%' without two characters after it is kept as it stands, so a value ending
// in "%4" comes back unchanged.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Zeroes the field first, then copies at most N bytes. Longer text is cut, and text of N bytes or
// more leaves no NUL, so readers must bound their scan by the width.
template <std::size_t N>
void SetField(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

std::vector<WindowsEventRecord> Load() {
  std::vector<WindowsEventRecord> events;
  // A file that does not exist yet gives no lines, hence an empty schedule.
  std::ifstream in(ScheduleFile());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The number after "[event" is not read: an event's index is its position in the file. Members
    // with no line of their own keep the record's defaults.
    if (line.rfind("[event", 0) == 0) {
      events.emplace_back();
      continue;
    }
    std::size_t eq = line.find('=');
    // Lines before the first header and lines without '=' are skipped, so hand-written notes do no
    // harm, but Save does not write them back.
    if (events.empty() || eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    WindowsEventRecord& r = events.back();
    // Parsing stops at the first character that is no digit, so "2 Active" gives 2 and the word
    // Save adds for the reader is ignored. Text without a leading number gives 0. It is computed
    // for text keys too, where it goes unused.
    unsigned long number = std::strtoul(value.c_str(), nullptr, 10);
    if (key == "name") SetField(r.name, Unescape(value));
    else if (key == "description") SetField(r.description, Unescape(value));
    else if (key == "command") SetField(r.command, Unescape(value));
    else if (key == "parameters") SetField(r.parameters, Unescape(value));
    else if (key == "state") r.state = static_cast<std::uint16_t>(number);
    else if (key == "next") r.nextActivation = static_cast<std::uint32_t>(number);
    else if (key == "type") r.type = static_cast<std::uint16_t>(number);
    else if (key == "limit") r.limit = static_cast<std::uint16_t>(number);
    else if (key == "interval") r.interval = static_cast<std::uint16_t>(number);
    else if (key == "days") r.days = static_cast<std::uint16_t>(number);
    else if (key == "applic") r.applicationType = static_cast<std::uint8_t>(number);
    else if (key == "window") r.initialWindow = static_cast<std::uint8_t>(number);
    else if (key == "flags") r.flags = static_cast<std::uint16_t>(number);
  }
  return events;
}

// Rewrites the whole file and numbers the headers from 0 again, so they match the indexes after a
// removal. The keys must stay in step with those Load compares.
void Save(const std::vector<WindowsEventRecord>& events) {
  // Indexed by the stored number. The bounds 7 and 5 used below are the lengths of these two
  // tables and must change with them.
  static const char* const STATES[] = {"Unknown", "Inactive", "Active", "Retry", "Removed", "Executing", "Completed"};
  static const char* const TYPES[] = {"once", "timed", "daily", "weekly", "monthly"};
  std::ofstream out(ScheduleFile(), std::ios::trunc);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const WindowsEventRecord& r = events[i];
    out << "[event " << i << "]\n"
        << "name=" << Escape(FieldText(r.name)) << "\n"
        << "state=" << r.state << " " << (r.state < 7 ? STATES[r.state] : "?") << "\n"
        << "next=" << r.nextActivation << " " << dos::FormatLocalTime(r.nextActivation, "%Y-%m-%d %H:%M:%S") << "\n"
        << "description=" << Escape(FieldText(r.description)) << "\n"
        << "command=" << Escape(FieldText(r.command)) << "\n"
        << "parameters=" << Escape(FieldText(r.parameters)) << "\n"
        << "type=" << r.type << " " << (r.type < 5 ? TYPES[r.type] : "?") << "\n"
        << "limit=" << r.limit << "\n"
        << "interval=" << r.interval << "\n"
        << "days=" << r.days << "\n"
        << "applic=" << unsigned{r.applicationType} << "\n"
        << "window=" << unsigned{r.initialWindow} << "\n"
        << "flags=" << r.flags << "\n";
  }
}

// Ignores case and compares up to the NUL, so bytes after it cannot make two names differ.
bool SameName(const WindowsEventRecord& a, const WindowsEventRecord& b) {
  return dos::EqualsIgnoreCase(codec::TextOf(a.name), codec::TextOf(b.name));
}

// Decode leaves the texts NUL-terminated, which SameName and the status answer can build on. The
// caller must have checked the block's size first.
WindowsEventRecord RecordIn(const std::uint8_t* block) {
  WindowsEventRecord record;
  codec::Decode(common::WINDOWS_EVENT_RECORD_LAYOUT,
                std::span<const std::uint8_t>(block + common::REQUEST_RECORD_OFFSET, common::WINDOWS_EVENT_RECORD_SIZE),
                record);
  return record;
}

void RecordOut(std::uint8_t* block, const WindowsEventRecord& record) {
  codec::Encode(common::WINDOWS_EVENT_RECORD_LAYOUT, record,
                std::span<std::uint8_t>(block + common::REQUEST_RECORD_OFFSET, common::WINDOWS_EVENT_RECORD_SIZE));
}

// Returns the result word for OnEvents to store; the value word and the record are changed in
// place. The meaning of the result depends on the operation: a count or index for some, 0 for
// success and 1 for failure for others.
std::uint16_t Answer(std::uint8_t* block) {
  std::uint16_t operation = codec::GetU16(block + common::REQUEST_OPERATION_OFFSET);
  // Taken before anything is written, since find and status put their own answer in the same word.
  std::uint16_t value = codec::GetU16(block + common::REQUEST_VALUE_OFFSET);
  // Read anew for each request, so an edit made by hand between two requests takes effect.
  std::vector<WindowsEventRecord> events = Load();
  bool known = value < events.size();
  switch (operation) {
    case common::EP_OP_COUNT:
      return g_state.unavailable ? common::EP_NOT_AVAILABLE : static_cast<std::uint16_t>(events.size());
    case common::EP_OP_CAPACITY: return static_cast<std::uint16_t>(g_state.capacity);
    case common::EP_OP_FIND: {
      // Decoded to a copy first, because RecordOut writes the found event over the name being
      // sought.
      WindowsEventRecord sought = RecordIn(block);
      for (std::size_t i = 0; i < events.size(); ++i) {
        if (!SameName(events[i], sought)) continue;
        codec::PutU16(block + common::REQUEST_VALUE_OFFSET, static_cast<std::uint16_t>(i));
        RecordOut(block, events[i]);
        return static_cast<std::uint16_t>(i);
      }
      return common::EP_NOT_FOUND;
    }
    case common::EP_OP_ADD: {
      if (g_state.refuse) return common::EP_FAILURE_FLOOR;
      WindowsEventRecord added = RecordIn(block);
      for (const WindowsEventRecord& e : events)
        if (SameName(e, added)) return common::EP_NAME_IN_USE;
      // Tested after the name, so a duplicate sent to a full schedule is answered as a name in
      // use.
      if (events.size() >= g_state.capacity) return common::EP_SCHEDULE_FULL;
      events.push_back(added);
      Save(events);
      return static_cast<std::uint16_t>(events.size() - 1);
    }
    case common::EP_OP_COPY:
      if (!known) return 1;
      RecordOut(block, events[value]);
      return 0;
    case common::EP_OP_MODIFY:
      if (g_state.refuse || !known) return 1;
      events[value] = RecordIn(block);
      Save(events);
      return 0;
    case common::EP_OP_REMOVE:
      if (g_state.refuse || !known) return 1;
      // Later events move down by one: after removing index 1 of three, the former index 2 is
      // index 1, and an index a client noted earlier may name another event.
      events.erase(events.begin() + value);
      Save(events);
      return 0;
    case common::EP_OP_STATUS: {
      // The event's state as the value, its name as the text.
      if (!known) return 1;
      std::string name = FieldText(events[value].name);
      // Clearing the whole record area first gives the name its terminating zeros and leaves
      // nothing of the caller's record behind it.
      std::memset(block + common::REQUEST_RECORD_OFFSET, 0, common::WINDOWS_EVENT_RECORD_SIZE);
      std::memcpy(block + common::REQUEST_RECORD_OFFSET, name.data(), name.size());
      codec::PutU16(block + common::REQUEST_VALUE_OFFSET, events[value].state);
      return 0;
    }
    default: return 0;
  }
}

// The low word of lParam is a window for hello and goodbye but a memory handle for a request. A
// request returns 1 once answered and 0 when its block cannot be used.
LRESULT OnEvents(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND client = WordToHandle<HWND>(LOWORD(lParam));
  if (wParam == common::EVENTS_HELLO) {
    // A hello from this window itself would be answered by sending another to itself, without end.
    if (client == window || client == nullptr) return 0;
    g_state.clients.insert(HandleToWord(client));
    // The reply carries this window's handle, which tells the client where to send its requests.
    SendMessage(client, g_state.message, common::EVENTS_HELLO, MAKELPARAM(HandleToWord(window), 0));
    return 0;
  }
  if (wParam == common::EVENTS_REQUEST) {
    HGLOBAL block = WordToHandle<HGLOBAL>(LOWORD(lParam));
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    if (bytes == nullptr || GlobalSize(block) < common::EVENT_REQUEST_BYTES) return 0;
    codec::PutU16(bytes + common::REQUEST_RESULT_OFFSET, Answer(bytes));
    GlobalUnlock(block);
    return 1;
  }
  if (wParam == common::EVENTS_GOODBYE) g_state.clients.erase(HandleToWord(client));
  return 0;
}

LRESULT CALLBACK ProcessorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_state.message != 0 && message == g_state.message) return OnEvents(window, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      // WM_CLOSE gets here through DefWindowProc, which destroys the window.
      for (WORD client : g_state.clients)
        SendMessage(WordToHandle<HWND>(client), g_state.message, common::EVENTS_GOODBYE,
                    MAKELPARAM(HandleToWord(window), 0));
      g_state.clients.clear();
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

int ProcessorMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  g_state.message = RegisterWindowMessage("EVENTS");
  WNDCLASS wc{};
  wc.lpfnWndProc = ProcessorProc;
  wc.hInstance = instance;
  wc.lpszClassName = CLASS_NAME;
  if (g_state.message == 0 || !RegisterClass(&wc)) return 1;
  HWND window = CreateWindow(CLASS_NAME, CAPTION, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr,
                             nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, show);
  std::printf("ready\n");
  // Output to a pipe is buffered, so without the flush a program waiting for "ready" would not see
  // it. By now the window exists and can take messages.
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

int Usage() {
  std::fprintf(stderr, "usage: kvwinevents [--unavailable] [--capacity N] [--refuse] | --list\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    // Acts as soon as it is met, before any desktop is joined, so listing needs no running
    // processor. Options after it are not looked at.
    if (option == "--list") {
      std::ifstream in(ScheduleFile());
      std::cout << in.rdbuf();
      return 0;
    }
    if (option == "--unavailable") g_state.unavailable = true;
    else if (option == "--refuse") g_state.refuse = true;
    else if (option == "--capacity" && i + 1 < argc) g_state.capacity = std::strtoul(argv[++i], nullptr, 10);
    else return Usage();
  }
  win::ServeOtherProgramsWhenIdle(true);
  // The options are already consumed, so just the program name is passed on.
  std::vector<char*> rest = {argv[0]};
  const char* ui = std::getenv("KV_UI");
  const char* script = std::getenv("KV_UI_SCRIPT");
  if ((ui != nullptr && std::strcmp(ui, "qt") == 0) || (script != nullptr && *script != 0))
    return win::RunProgram(1, rest.data(), ProcessorMain);
  if (!win::JoinDesktop()) {
    std::fprintf(stderr, "kvwinevents: the workstation's desktop cannot be reached\n");
    return 1;
  }
  try {
    return ProcessorMain(win::ProgramInstance(), win::PreviousInstance(), nullptr, SW_SHOWNORMAL);
  } catch (const win::TRunAborted& aborted) {
    std::fprintf(stderr, "kvwinevents: %s\n", aborted.what());
    return win::RUN_ABORTED_STATUS;
  }
}
