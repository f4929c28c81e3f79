// open + a few readInt + close of generated settings files, the way the program reads its own,
// at two sizes: throughput should hold from 1 MB to 10 MB.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace

BENCHMARK(openReadClose)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
