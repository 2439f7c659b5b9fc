// Resource libraries: shared objects of this project that export a string table, loaded from
// the program's own directory, and LoadString over them and over the program's own table.
//
// "KVCSTR.DLL" is looked for as "libkvcstr.so" beside the program, never in the current
// directory. A library that is missing gives the handle 2, one that is not a resource library 11
// (both 32 or less, as failures always were). Loading a library again counts a reference.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/win/core.h"

namespace win::detail {

namespace {

constexpr std::uintptr_t LIBRARY_MISSING = 2;
constexpr std::uintptr_t LIBRARY_INVALID = 11;
constexpr WORD PROGRAM_INSTANCE = 0x0F00;

struct TLibrary {
  std::string path;
  void* module = nullptr;
  const KvStringResource* table = nullptr;
  std::size_t count = 0;
  int references = 0;
};

struct TLibraries {
  std::map<WORD, TLibrary> loaded;
  WORD next = 0x100;
  std::string programDirectory;
  std::vector<KvStringResource> programStrings;
};

TLibraries& Libraries() {
  static TLibraries libraries;
  return libraries;
}

std::string FileNameFor(std::string_view name) {
  std::size_t slash = name.find_last_of("\\/:");
  std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (base.size() > 3 && base.compare(base.size() - 3, 3, ".so") == 0) return base;
  std::size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return "lib" + base + ".so";
}

const KvStringResource* FindString(const KvStringResource* table, std::size_t count, UINT id) {
  for (std::size_t i = 0; i < count; ++i)
    if (table[i].id == id) return &table[i];
  return nullptr;
}

}  // namespace

void ResetLibraries() {
  // Loaded modules stay mapped (a test may still hold a text); handles are forgotten.
  TLibraries& libraries = Libraries();
  for (auto& [key, library] : libraries.loaded)
    if (library.module != nullptr) dlclose(library.module);
  libraries.loaded.clear();
  libraries.next = 0x100;
  libraries.programStrings.clear();
}

}  // namespace win::detail

namespace win {

HINSTANCE ProgramInstance() { return WordToHandle<HINSTANCE>(detail::PROGRAM_INSTANCE); }

void SetProgramDirectory(const std::string& directory) { detail::Libraries().programDirectory = directory; }

std::string ProgramDirectory() {
  auto& libraries = detail::Libraries();
  if (libraries.programDirectory.empty()) {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) libraries.programDirectory = exe.parent_path().string();
  }
  return libraries.programDirectory;
}

void RegisterProgramStrings(const KvStringResource* table, std::size_t count) {
  auto& strings = detail::Libraries().programStrings;
  for (std::size_t i = 0; i < count; ++i) strings.push_back(table[i]);
}

}  // namespace win

using namespace win::detail;

HINSTANCE LoadLibrary(LPCSTR name) {
  if (name == nullptr || *name == 0) return reinterpret_cast<HINSTANCE>(LIBRARY_MISSING);
  TLibraries& libraries = Libraries();
  std::filesystem::path path = std::filesystem::path(win::ProgramDirectory()) / FileNameFor(name);
  std::string key = path.string();
  for (auto& [handle, library] : libraries.loaded) {
    if (library.path == key) {
      ++library.references;
      return WordToHandle<HINSTANCE>(handle);
    }
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return reinterpret_cast<HINSTANCE>(LIBRARY_MISSING);
  void* module = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return reinterpret_cast<HINSTANCE>(LIBRARY_INVALID);
  auto function = reinterpret_cast<KvStringTableFunction>(dlsym(module, KV_STRING_TABLE_SYMBOL));
  if (function == nullptr) {
    dlclose(module);
    return reinterpret_cast<HINSTANCE>(LIBRARY_INVALID);
  }
  TLibrary library;
  library.path = key;
  library.module = module;
  library.table = function(&library.count);
  library.references = 1;
  while (libraries.loaded.count(libraries.next) != 0 || libraries.next <= HINSTANCE_ERROR)
    libraries.next = static_cast<WORD>(libraries.next + 1);
  WORD handle = libraries.next;
  libraries.next = static_cast<WORD>(libraries.next + 1);
  libraries.loaded[handle] = library;
  return WordToHandle<HINSTANCE>(handle);
}

BOOL FreeLibrary(HINSTANCE library) {
  TLibraries& libraries = Libraries();
  auto it = libraries.loaded.find(HandleToWord(library));
  if (it == libraries.loaded.end()) return FALSE;
  if (--it->second.references <= 0) {
    dlclose(it->second.module);
    libraries.loaded.erase(it);
  }
  return TRUE;
}

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int room) {
  if (buffer == nullptr || room <= 0) return 0;
  buffer[0] = 0;
  TLibraries& libraries = Libraries();
  const KvStringResource* found = nullptr;
  if (HandleToWord(instance) == PROGRAM_INSTANCE) {
    found = FindString(libraries.programStrings.data(), libraries.programStrings.size(), id);
  } else {
    auto it = libraries.loaded.find(HandleToWord(instance));
    if (it != libraries.loaded.end()) found = FindString(it->second.table, it->second.count, id);
  }
  if (found == nullptr || found->text == nullptr) return 0;
  return CopyToBuffer(found->text, buffer, room);
}

// A program started from a drive of the workstation knows itself by that DOS path: KV_START_DIR
// names the directory ("A:\\", "F:\\KELVAN\\KVINST") and the name is the program's, upper-cased,
// with ".EXE". Without it the host path is all there is.
int GetModuleFileName(HINSTANCE, LPSTR buffer, int room) {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return CopyToBuffer(std::string(), buffer, room);
  const char* startDir = std::getenv("KV_START_DIR");
  if (startDir == nullptr || *startDir == 0) return CopyToBuffer(exe.string(), buffer, room);
  std::string path = startDir;
  if (path.back() != '\\') path += '\\';
  return CopyToBuffer(path + dos::ToUpperAscii(exe.filename().string()) + ".EXE", buffer, room);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT room) {
  dos::MakeDirectory("C:\\WINDOWS");
  return static_cast<UINT>(CopyToBuffer("C:\\WINDOWS", buffer, static_cast<int>(room)));
}
