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
using glyphgrid::PreferenceFile;

struct Line {
    EntryKind kind;
    std::string name;
    std::string value;
    bool operator==(const Line&) const = default;
};

std::vector<Line> linesOf(const PreferenceFile& prefs) {
    std::vector<Line> lines;
    for (std::size_t i = 0; i < prefs.lineCount(); ++i) {
        auto line = prefs.line(i);
        lines.push_back({line.kind, std::string(line.name), std::string(line.value)});
    }
    return lines;
}

// The bytes that lines make in a file, with the same rules as a rewrite.
std::string build(const std::vector<Line>& lines, bool header, std::uint32_t options) {
    std::string text;
    std::vector<glyphgrid::PreferenceEntry> entries;
    for (const auto& l : lines) {
        glyphgrid::PreferenceEntry e{l.kind, {}, {}};
        e.name = {static_cast<std::uint32_t>(text.size()),
                  static_cast<std::uint32_t>(l.name.size())};
        text += l.name;
        e.value = {static_cast<std::uint32_t>(text.size()),
                   static_cast<std::uint32_t>(l.value.size())};
        text += l.value;
        entries.push_back(e);
    }
    return glyphgrid::buildText(text, entries, header, options);
}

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
std::string pickName(const PreferenceFile& prefs, EntryKind kind, std::uint8_t arg) {
    if (arg & 0x80) {
        std::vector<std::string_view> names;
        for (std::size_t i = 0; i < prefs.lineCount(); ++i) {
            if (auto line = prefs.line(i); line.kind == kind) {
                names.push_back(line.name);
            }
        }
        if (!names.empty()) {
            return std::string(names[arg % names.size()]);
        }
    }
    return std::string(kNames[arg % std::size(kNames)]);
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

    std::vector<Line> held;
    bool wrote = false;
    {
        PreferenceFile prefs;
        if (!prefs.open(gPath, options)) {
            fail("open of a regular file");
        }
        for (auto [code, arg] : ops) {
            switch (code % 4) {
                case 0:
                    prefs.selectGroup(pickName(prefs, EntryKind::Group, arg));
                    break;
                case 1:
                    prefs.selectGroup("");
                    break;
                case 2:
                    (void)prefs.readInt(pickName(prefs, EntryKind::Key, arg), code);
                    break;
                case 3:
                    prefs.writeInt(pickName(prefs, EntryKind::Key, arg),
                                   (code & 0x80) ? INT32_MIN + arg : arg - 128);
                    wrote = true;
                    break;
            }
        }
        held = linesOf(prefs);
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
    if (linesOf(again) != held) {
        fail("the rewritten file parses to other entries");
    }
    const bool header = rewritten.starts_with("\xEF\xBB\xBF\r\n");
    if (build(held, header, options) != rewritten) {
        fail("the rewritten file builds to other bytes");
    }
    return 0;
}
