// A small fuzzing engine for the targets' LLVMFuzzerTestOneInput, for builds without libFuzzer.
//
// It takes libFuzzer's flags (-runs, -max_total_time, -seed, -max_len, -timeout, -dict,
// -artifact_prefix), so fuzz/run drives both engines alike. It runs every input of the corpus
// folders and files given, then mutates them: bit flips, byte changes, inserts, deletes, block
// copies, splices of two inputs and dictionary tokens. The seed fixes the whole run, so a run can
// be repeated exactly. An input that ends the process (a sanitizer report, an abort, a signal) or
// runs past the timeout is written to "<artifact_prefix>crash-<hash>" or "...timeout-<hash>"
// before the process goes; such a file given alone on the command line replays it.
//
// Everything goes to standard error (the programs under test may print); the last line is
// "<target>: <n> executions in <s> s, <f> findings" (f is 0 or 1: a finding ends the run).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present under AddressSanitizer and UndefinedBehaviorSanitizer: called as a report ends the process.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

// Edge coverage when the code is built with -fsanitize-coverage=trace-pc (KV_FUZZ_COVERAGE): each
// block entered marks a slot for its address and the one before, and an input that marks a new
// slot joins the corpus. Without the option nothing calls the hook and the corpus stays as given.
constexpr std::size_t COVERAGE_SLOTS = 1 << 16;
std::uint8_t g_coverage[COVERAGE_SLOTS];
std::uint8_t g_seen[COVERAGE_SLOTS];
std::uintptr_t g_previousBlock = 0;
bool g_coverageSeen = false;

struct TOptions {
  long long runs = -1;      // mutated executions; -1 without limit
  long long maxTotalTime = 0;  // seconds; 0 without limit
  std::uint64_t seed = 1;
  std::size_t maxLen = 4096;
  unsigned timeout = 20;    // seconds per input
  std::string dictionary;
  std::string artifactPrefix = "./";
  std::vector<std::string> inputs;
};

// What the death callback and the signal handlers need: prepared before each run, so they only
// write what is already there.
TBytes g_current;
std::string g_artifactPrefix = "./";
std::string g_targetName = "fuzz";
long long g_executions = 0;
volatile sig_atomic_t g_reported = 0;

std::uint64_t Hash(const TBytes& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Async-signal-safe: open, write and close only, with the name built without allocation.
void WriteArtifact(const char* kind) {
  if (g_reported) return;
  g_reported = 1;
  char name[4096];
  std::size_t n = 0;
  auto append = [&](const char* s) {
    while (*s != '\0' && n + 1 < sizeof name) name[n++] = *s++;
  };
  append(g_artifactPrefix.c_str());
  append(kind);
  append("-");
  std::uint64_t h = Hash(g_current);
  char hex[17];
  for (int i = 15; i >= 0; --i) {
    hex[i] = "0123456789abcdef"[h & 15];
    h >>= 4;
  }
  hex[16] = '\0';
  append(hex);
  name[n] = '\0';
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    std::size_t done = 0;
    while (done < g_current.size()) {
      ssize_t w = ::write(fd, g_current.data() + done, g_current.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(fd);
  }
  const char* lead = "\n== finding: input written to ";
  (void)!::write(2, lead, std::strlen(lead));
  (void)!::write(2, name, n);
  (void)!::write(2, "\n", 1);
  // The summary line of a run that ends here.
  char count[24];
  int digits = 0;
  for (unsigned long long v = static_cast<unsigned long long>(g_executions); digits == 0 || v != 0; v /= 10)
    count[digits++] = static_cast<char>('0' + v % 10);
  (void)!::write(2, g_targetName.data(), g_targetName.size());
  (void)!::write(2, ": ", 2);
  while (digits > 0) (void)!::write(2, &count[--digits], 1);
  const char* tail = " executions, 1 findings\n";
  (void)!::write(2, tail, std::strlen(tail));
}

void OnDeath() { WriteArtifact("crash"); }

// Marks the slots the last run reached for the first time; true when there was one.
bool TakeNewCoverage() {
  bool fresh = false;
  for (std::size_t i = 0; i < COVERAGE_SLOTS; ++i) {
    if (g_coverage[i] != 0 && g_seen[i] == 0) {
      g_seen[i] = 1;
      fresh = true;
    }
    g_coverage[i] = 0;
  }
  return fresh;
}

void OnSignal(int signal) {
  WriteArtifact(signal == SIGALRM ? "timeout" : "crash");
  if (signal == SIGALRM) {
    const char* text = "== timeout: an input ran too long\n";
    (void)!::write(2, text, std::strlen(text));
    _exit(70);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

bool ParseFlag(std::string_view arg, TOptions& options) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string name(arg.substr(1, eq - 1));
  const std::string value(arg.substr(eq + 1));
  if (name == "runs") options.runs = std::stoll(value);
  else if (name == "max_total_time") options.maxTotalTime = std::stoll(value);
  else if (name == "seed") options.seed = std::stoull(value);
  else if (name == "max_len") options.maxLen = std::max<std::size_t>(1, std::stoull(value));
  else if (name == "timeout") options.timeout = static_cast<unsigned>(std::stoul(value));
  else if (name == "dict") options.dictionary = value;
  else if (name == "artifact_prefix") options.artifactPrefix = value;
  else std::fprintf(stderr, "%s: flag -%s ignored\n", g_targetName.c_str(), name.c_str());
  return true;
}

TBytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The corpus in a fixed order: folders' files sorted by name.
std::vector<TBytes> LoadCorpus(const std::vector<std::string>& inputs, std::size_t maxLen) {
  std::vector<TBytes> corpus;
  for (const std::string& input : inputs) {
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(input, ec)) {
      for (const auto& entry : fs::recursive_directory_iterator(input, ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(input);
    }
    for (const fs::path& file : files) {
      TBytes bytes = ReadFile(file);
      if (bytes.size() > maxLen) bytes.resize(maxLen);
      corpus.push_back(std::move(bytes));
    }
  }
  return corpus;
}

// libFuzzer's dictionary format: one "token" per line (with \xNN, \\ and \" escapes), an optional
// name= before it, # comments.
std::vector<TBytes> LoadDictionary(const std::string& path) {
  std::vector<TBytes> tokens;
  if (path.empty()) return tokens;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
    TBytes token;
    for (std::size_t i = open + 1; i < close; ++i) {
      if (line[i] == '\\' && i + 1 < close) {
        if (line[i + 1] == 'x' && i + 3 < close) {
          token.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
          i += 3;
        } else {
          token.push_back(static_cast<std::uint8_t>(line[++i]));
        }
      } else {
        token.push_back(static_cast<std::uint8_t>(line[i]));
      }
    }
    if (!token.empty()) tokens.push_back(std::move(token));
  }
  return tokens;
}

class TMutator {
 public:
  TMutator(std::uint64_t seed, std::size_t maxLen, std::vector<TBytes> dictionary)
      : random_(seed), maxLen_(maxLen), dictionary_(std::move(dictionary)) {}

  // One to four mutations of `base`; `other` is a second input for a splice.
  TBytes Mutate(const TBytes& base, const TBytes& other) {
    TBytes out = base;
    const int count = 1 + static_cast<int>(Below(4));
    for (int i = 0; i < count; ++i) MutateOnce(out, other);
    if (out.size() > maxLen_) out.resize(maxLen_);
    return out;
  }

  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }

 private:
  void MutateOnce(TBytes& out, const TBytes& other) {
    static constexpr std::uint8_t INTERESTING[] = {0, 1, 0x7F, 0x80, 0xFF, '\\', '/', ':', '.', '%', '=', '\n', '\r', 0x1A};
    switch (Below(out.empty() ? 2 : 10)) {
      case 0:  // insert a byte
        out.insert(out.begin() + static_cast<long>(Below(out.size() + 1)), RandomByte());
        break;
      case 1:  // insert a dictionary token, or random bytes without a dictionary
        InsertToken(out);
        break;
      case 2:  // flip a bit
        out[Below(out.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
        break;
      case 3:  // change a byte
        out[Below(out.size())] = RandomByte();
        break;
      case 4:  // an edge value
        out[Below(out.size())] = INTERESTING[Below(sizeof INTERESTING)];
        break;
      case 5: {  // delete a run of bytes
        const std::size_t at = Below(out.size());
        const std::size_t n = 1 + Below(std::min<std::size_t>(16, out.size() - at));
        out.erase(out.begin() + static_cast<long>(at), out.begin() + static_cast<long>(at + n));
        break;
      }
      case 6: {  // copy a block of the input over another place of it
        const std::size_t from = Below(out.size());
        const std::size_t to = Below(out.size());
        const std::size_t n = 1 + Below(std::min(out.size() - from, out.size() - to));
        std::memmove(out.data() + to, out.data() + from, n);
        break;
      }
      case 7: {  // splice: this input's head and the other's tail
        if (other.empty()) break;
        const std::size_t head = Below(out.size() + 1);
        const std::size_t tail = Below(other.size());
        out.resize(head);
        out.insert(out.end(), other.begin() + static_cast<long>(tail), other.end());
        break;
      }
      case 8: {  // a little-endian word or long changed by a small amount or set to an edge
        const std::size_t width = Below(2) == 0 ? 2 : 4;
        if (out.size() < width) break;
        const std::size_t at = Below(out.size() - width + 1);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(out[at + i]) << (8 * i);
        static constexpr std::uint32_t EDGES[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
        value = Below(2) == 0 ? value + static_cast<std::uint32_t>(Below(33)) - 16u : EDGES[Below(8)];
        for (std::size_t i = 0; i < width; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        break;
      }
      default:  // overwrite with a dictionary token
        if (dictionary_.empty()) {
          out[Below(out.size())] = RandomByte();
        } else {
          const TBytes& token = dictionary_[Below(dictionary_.size())];
          const std::size_t at = Below(out.size());
          for (std::size_t i = 0; i < token.size(); ++i) {
            if (at + i < out.size()) out[at + i] = token[i];
            else out.push_back(token[i]);
          }
        }
        break;
    }
  }

  void InsertToken(TBytes& out) {
    const std::size_t at = Below(out.size() + 1);
    if (dictionary_.empty()) {
      const std::size_t n = 1 + Below(8);
      for (std::size_t i = 0; i < n; ++i) out.insert(out.begin() + static_cast<long>(at), RandomByte());
      return;
    }
    const TBytes& token = dictionary_[Below(dictionary_.size())];
    out.insert(out.begin() + static_cast<long>(at), token.begin(), token.end());
  }

  std::uint8_t RandomByte() { return static_cast<std::uint8_t>(random_()); }

  std::mt19937_64 random_;
  std::size_t maxLen_;
  std::vector<TBytes> dictionary_;
};

void RunOne(const TBytes& input, unsigned timeout) {
  g_previousBlock = 0;
  g_current = input;
  if (timeout > 0) ::alarm(timeout);
  // A copy of its own, so a target reading past the end meets the sanitizer's red zone.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[input.size()]);
  if (!input.empty()) std::memcpy(copy.get(), input.data(), input.size());
  LLVMFuzzerTestOneInput(copy.get(), input.size());
  if (timeout > 0) ::alarm(0);
  ++g_executions;
}

}  // namespace

extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
  const auto block = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  g_coverage[(block ^ (g_previousBlock >> 1)) % COVERAGE_SLOTS] = 1;
  g_previousBlock = block;
  g_coverageSeen = true;
}

int main(int argc, char** argv) {
  g_targetName = fs::path(argc > 0 ? argv[0] : "fuzz").filename().string();
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!ParseFlag(arg, options)) options.inputs.emplace_back(arg);
  }
  g_artifactPrefix = options.artifactPrefix;
  if (const fs::path folder = fs::path(g_artifactPrefix).parent_path(); !folder.empty()) {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
  }
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(OnDeath);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM}) ::signal(signal, OnSignal);

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

  std::vector<TBytes> corpus = LoadCorpus(options.inputs, options.maxLen);
  // A single file replays that input and nothing else.
  const bool replay = options.inputs.size() == 1 && fs::is_regular_file(options.inputs[0]);
  if (corpus.empty()) corpus.emplace_back();
  for (const TBytes& input : corpus) RunOne(input, options.timeout);
  TakeNewCoverage();
  const std::size_t seeds = corpus.size();
  std::fprintf(stderr, "%s: %zu corpus inputs run\n", g_targetName.c_str(), seeds);

  if (!replay) {
    TMutator mutator(options.seed, options.maxLen, LoadDictionary(options.dictionary));
    long long mutated = 0;
    double nextReport = 10;
    while (options.runs < 0 || mutated < options.runs) {
      if (options.maxTotalTime > 0 && (mutated & 63) == 0 && elapsed() >= static_cast<double>(options.maxTotalTime))
        break;
      if (options.runs < 0 && options.maxTotalTime == 0) break;  // neither limit: the corpus only
      const TBytes& base = corpus[mutator.Below(corpus.size())];
      const TBytes& other = corpus[mutator.Below(corpus.size())];
      TBytes input = mutator.Mutate(base, other);
      RunOne(input, options.timeout);
      ++mutated;
      if (g_coverageSeen && TakeNewCoverage()) corpus.push_back(std::move(input));
      if (elapsed() >= nextReport) {
        std::fprintf(stderr, "%s: %lld executions, %zu inputs in the corpus (%zu seeds), %.0f s\n", g_targetName.c_str(),
                     g_executions, corpus.size(), seeds, elapsed());
        nextReport += 10;
      }
    }
  }
  std::fprintf(stderr, "%s: %lld executions in %.1f s, 0 findings\n", g_targetName.c_str(), g_executions, elapsed());
  return 0;
}
