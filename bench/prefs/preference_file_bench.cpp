// open + a few readInt + close of generated settings files, the way the program reads its own,
// at two sizes: throughput should hold from 1 MB to 10 MB. The save at exit. Then the peak memory
// of opening 64 MB files of one byte pattern each, each in a fresh process (prefs_open_probe):
// the shortest lines, one line of a single byte, and long lines of mixed ASCII and high bytes.
// The bound to hold: 1.5 times the file, whatever its bytes, beyond the process's start. The
// same with a write before the close, which then builds the whole new text beside the old.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

extern char** environ;

#include "prefs/preference_file.h"

namespace {

// Groups of keys, comments and blank lines in mixed line ends, with the group looked up last.
std::string makeFile(std::size_t bytes) {
    std::string text = "\xEF\xBB\xBF\r\n";
    for (int group = 0; text.size() < bytes; ++group) {
        text += "[group " + std::to_string(group) + "]\r\n; generated settings\n";
        for (int key = 0; key < 20; ++key) {
            text += "key" + std::to_string(key) + " = " + std::to_string(group * 31 + key) +
                    (key % 3 ? "\r\n" : "\n\n");
        }
    }
    return text + "[general]\r\nencoding = 1\r\nhexnum = 1\r\n";
}

void openReadClose(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    std::string dir = (std::filesystem::temp_directory_path() / "prefs-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const auto path = std::filesystem::path(dir) / "glgr.ini";
    const std::string text = makeFile(size);
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));

    for (auto _ : state) {
        glyphgrid::PreferenceFile prefs;
        if (!prefs.open(path) || !prefs.selectGroup("general")) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(prefs.readInt("encoding", 0) + prefs.readInt("hexnum", 0) +
                                 prefs.readInt("missing", 0));
        prefs.close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    std::filesystem::remove_all(dir);
}

// Files for the benchmarks, in a scratch directory removed at the end.
class BenchFile {
  public:
    BenchFile(benchmark::State& state, const std::string& text) {
        std::string dir = (std::filesystem::temp_directory_path() / "prefs-bench-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) {
            state.SkipWithError("mkdtemp failed");
            return;
        }
        dir_ = dir;
        path_ = dir_ / "glgr.ini";
        write(text);
    }
    void write(const std::string& text) const {
        std::ofstream(path_, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~BenchFile() {
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }
    const std::filesystem::path& path() const { return path_; }
    bool made() const { return !dir_.empty(); }

  private:
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

// writeInt alone, again and again into one key in the middle of a loaded file: the lookup from
// the selected group to its last key; the first write splits the loaded text around it.
void writeIntInGroup(benchmark::State& state) {
    BenchFile file(state, makeFile(std::size_t{1} << 20));
    glyphgrid::PreferenceFile prefs;
    if (!file.made() || !prefs.open(file.path()) || !prefs.selectGroup("group 300")) {
        state.SkipWithError("open failed");
        return;
    }
    std::int32_t value = 0;
    for (auto _ : state) {
        prefs.writeInt("key19", value++);
    }
    benchmark::DoNotOptimize(prefs.readInt("key19", 0));
}

// open, two writes (one key replaced, one added) and close, which builds and saves the whole
// text, at two sizes.
void openWriteClose(benchmark::State& state) {
    const std::string text = makeFile(static_cast<std::size_t>(state.range(0)) << 20);
    BenchFile file(state, text);
    for (auto _ : state) {
        glyphgrid::PreferenceFile prefs;
        if (!prefs.open(file.path()) || !prefs.selectGroup("general")) {
            state.SkipWithError("open failed");
            break;
        }
        prefs.writeInt("encoding", 1);
        prefs.writeInt("added", 2);
        if (!prefs.close()) {
            state.SkipWithError("the save failed");
            break;
        }
        // Back to the same text, so that every round loads and saves the same bytes.
        state.PauseTiming();
        file.write(text);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The save at exit as the program does it, on the file system of the temporary directory: the
// cost of writing a new file, syncing it and the directory, and renaming it into place.
void saveAtExit(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "prefs-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const auto path = std::filesystem::path(dir) / "glgr.ini";
    int page = 0;
    for (auto _ : state) {
        glyphgrid::PreferenceFile prefs;
        if (!prefs.create(path)) {
            state.SkipWithError("create failed");
            break;
        }
        prefs.selectGroup("general");
        prefs.writeInt("encoding", page++ % 3);
        prefs.writeInt("hexnum", 0);
        if (!prefs.close()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}

// Runs the probe on path; fills before and after (kB) from its one line of output.
bool probe(const std::filesystem::path& path, bool write, long& before, long& after) {
    int out[2];
    if (::pipe(out) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = PREFS_OPEN_PROBE;
    std::string argument = path.string();
    std::string mode = "write";
    char* argv[] = {program.data(), argument.data(), write ? mode.data() : nullptr, nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char line[128] = {};
    std::size_t got = 0;
    for (ssize_t n;
         got + 1 < sizeof line && (n = ::read(out[0], line + got, sizeof line - 1 - got)) > 0;) {
        got += static_cast<std::size_t>(n);
    }
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return false;
    }
    int result = 0;
    return std::sscanf(line, "%ld %ld %d", &before, &after, &result) == 3 && result >= 0;
}

// A 4 KiB line of every byte value but the line ends, in turn, then CR LF.
std::string mixedLine() {
    std::string line;
    for (int i = 0; line.size() < 4096; ++i) {
        const char c = static_cast<char>(i % 256);
        if (c != '\r' && c != '\n' && c != '\0') {
            line.push_back(c);
        }
    }
    return line + "\r\n";
}

// Peak resident memory of opening 64 MB made of one line repeated, against the file's size.
void openPeakMemory(benchmark::State& state, std::string_view line, bool write = false) {
    constexpr std::size_t kSize = std::size_t{64} << 20;
    std::string dir = (std::filesystem::temp_directory_path() / "prefs-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const auto path = std::filesystem::path(dir) / "glgr.ini";
    {
        std::string chunk;
        while (chunk.size() < (std::size_t{1} << 20)) {
            chunk.append(line);
        }
        std::ofstream file(path, std::ios::binary);
        for (std::size_t done = 0; done < kSize; done += chunk.size()) {
            file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
    }
    const double fileMb = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
    long before = 0;
    long after = 0;
    for (auto _ : state) {
        if (!probe(path, write, before, after)) {
            state.SkipWithError("the probe failed");
            break;
        }
    }
    state.counters["file_MB"] = fileMb;
    state.counters["start_MB"] = static_cast<double>(before) / 1024;
    state.counters["peak_MB"] = static_cast<double>(after) / 1024;
    state.counters["x_size"] = static_cast<double>(after - before) / 1024 / fileMb;
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(openReadClose)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(writeIntInGroup);
BENCHMARK(openWriteClose)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(saveAtExit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(openPeakMemory, nul_bytes, std::string_view("\0", 1))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPeakMemory, equals_lf, "=\n")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPeakMemory, a_lf, "a\n")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPeakMemory, latin1_lf, "\xE9\n")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPeakMemory, ff_bytes, "\xFF")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPeakMemory, ascii_bytes, "A")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPeakMemory, mixed_long_lines, mixedLine())
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPeakMemory, write_a_lf, "a\n", true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openPeakMemory, write_ff_bytes, "\xFF", true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
