// Feeds arbitrary bytes as a settings file through open, selections, reads, writes and close,
// and checks that the file is left untouched when nothing was written, and otherwise that the
// rewritten file parses back to the entries the store held and builds back to the same bytes.
//
// Input: one byte of options, one byte of operation count (mod 16), two bytes per operation
// (code, argument), then the file's bytes.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "prefs/preference_file.h"

namespace {

using glyphgrid::EntryKind;
using glyphgrid::PreferenceEntry;
using glyphgrid::PreferenceFile;

std::filesystem::path gPath;

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(gPath.parent_path(), ignored);
}

void fail(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

void writeFile(std::string_view bytes) {
    std::ofstream out(gPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile() {
    std::ifstream in(gPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names that a rewrite cannot change: no brackets, equals signs or outer blanks, ASCII only
// (a file without the mark is read back as ISO-8859-1).
constexpr std::string_view kNames[] = {"general", "GENERAL", "encoding", "Encoding", "hexnum",
                                       "a",       "b c",     "x-1",      "",         "A"};

// Half the arguments pick a name that the file already has, of the kind asked for.
std::string_view pickName(const std::vector<PreferenceEntry>& entries, EntryKind kind,
                          std::uint8_t arg) {
    if (arg & 0x80) {
        std::vector<std::string_view> names;
        for (const auto& e : entries) {
            if (e.kind == kind) {
                names.push_back(e.name);
            }
        }
        if (!names.empty()) {
            return names[arg % names.size()];
        }
    }
    return kNames[arg % std::size(kNames)];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string dir = (std::filesystem::temp_directory_path() / "prefs-fuzz-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        std::abort();
    }
    gPath = std::filesystem::path(dir) / "p.ini";
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto take = [&input]() -> std::uint8_t {
        if (input.empty()) {
            return 0;
        }
        auto b = static_cast<std::uint8_t>(input.front());
        input.remove_prefix(1);
        return b;
    };
    const std::uint32_t options = take();
    const int count = take() % 16;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> ops;
    for (int i = 0; i < count; ++i) {
        auto code = take();
        ops.emplace_back(code, take());
    }
    const std::string original(input);
    writeFile(original);

    std::vector<PreferenceEntry> held;
    bool wrote = false;
    {
        PreferenceFile prefs;
        if (!prefs.open(gPath, options)) {
            fail("open of a regular file");
        }
        for (auto [code, arg] : ops) {
            switch (code % 4) {
                case 0:
                    prefs.selectGroup(pickName(prefs.entries(), EntryKind::Group, arg));
                    break;
                case 1:
                    prefs.selectGroup("");
                    break;
                case 2:
                    (void)prefs.readInt(pickName(prefs.entries(), EntryKind::Key, arg), code);
                    break;
                case 3: {
                    // Copy: a write may move the entry the name lives in.
                    std::string key(pickName(prefs.entries(), EntryKind::Key, arg));
                    prefs.writeInt(key, (code & 0x80) ? INT32_MIN + arg : arg - 128);
                    wrote = true;
                    break;
                }
            }
        }
        held = prefs.entries();
    }  // the destructor closes

    const std::string rewritten = readFile();
    if (!wrote) {
        if (rewritten != original) {
            fail("a store without writes changed its file");
        }
        return 0;
    }
    PreferenceFile again;
    if (!again.open(gPath, options)) {
        fail("open of the rewritten file");
    }
    if (again.entries() != held) {
        fail("the rewritten file parses to other entries");
    }
    const bool header = rewritten.starts_with("\xEF\xBB\xBF\r\n");
    if (glyphgrid::buildText(again.entries(), header, options) != rewritten) {
        fail("the rewritten file builds to other bytes");
    }
    return 0;
}
