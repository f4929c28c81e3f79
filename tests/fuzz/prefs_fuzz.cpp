// Feeds arbitrary bytes as a settings file through open (or create), selections, reads, writes
// and close, and checks that the file is left untouched when nothing was written, and otherwise
// that the rewritten file parses back to the entries the store held and builds back to the same
// bytes. After create, the file holds exactly the lines written (nothing at all without writes),
// and the save leaves no other file in the directory. Along the way every selection, read and
// write is checked against a plain list of the lines that follows the rules step by step.
//
// Input: one byte of options, one byte of operation count (mod 16; the top bit chooses create),
// two bytes per operation (code, argument), then the file's bytes.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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
    for (const auto& line : prefs.lines()) {
        lines.push_back({line.kind, line.name, line.value});
    }
    return lines;
}

// The store's rules on a plain list of lines, starting from the lines it loaded.
struct Model {
    std::vector<Line> lines;
    std::optional<std::size_t> group;  // the selected group's line; none for the top section
    std::optional<std::string> pending;

    bool select(const std::string& name) {
        if (name.empty()) {
            group.reset();
            pending.reset();
            return true;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == EntryKind::Group && glyphgrid::namesMatch(lines[i].name, name)) {
                group = i;
                pending.reset();
                return true;
            }
        }
        pending = name;
        return false;
    }
    std::size_t sectionStart() const { return group ? *group + 1 : 0; }
    std::size_t sectionEnd() const {
        std::size_t i = sectionStart();
        while (i < lines.size() && lines[i].kind != EntryKind::Group) {
            ++i;
        }
        return i;
    }
    std::optional<std::size_t> find(const std::string& key) const {
        for (std::size_t i = sectionStart(); i < sectionEnd(); ++i) {
            if (lines[i].kind == EntryKind::Key && glyphgrid::namesMatch(lines[i].name, key)) {
                return i;
            }
        }
        return std::nullopt;
    }
    std::int32_t read(const std::string& key, std::int32_t fallback) const {
        if (pending) {
            return fallback;
        }
        auto i = find(key);
        return i ? glyphgrid::parseInt(lines[*i].value) : fallback;
    }
    void write(const std::string& key, std::int32_t value) {
        if (pending) {
            lines.push_back({EntryKind::Group, *pending, ""});
            group = lines.size() - 1;
            pending.reset();
        }
        Line line{EntryKind::Key, key, std::to_string(value)};
        if (auto i = find(key)) {
            lines[*i] = line;
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd()), line);
        }
    }
};

// The bytes that lines make in a file, with the same rules as a rewrite.
std::string build(const std::vector<Line>& lines, bool header, std::uint32_t options) {
    std::string text;
    glyphgrid::TextBuilder builder(text, header, options);
    for (const auto& l : lines) {
        builder.add(l.kind, l.name, l.value);
    }
    return text;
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
        std::vector<std::string> names;
        for (auto& line : prefs.lines()) {
            if (line.kind == kind) {
                names.push_back(std::move(line.name));
            }
        }
        if (!names.empty()) {
            return names[arg % names.size()];
        }
    }
    return std::string(kNames[arg % std::size(kNames)]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every save syncs to disk; on a tmpfs that costs nothing, and the fuzzer runs far faster.
    std::error_code ignored;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string dir = (base / "prefs-fuzz-XXXXXX").string();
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
    const std::uint8_t countByte = take();
    const bool create = (countByte & 0x80) != 0;
    const int count = countByte % 16;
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
        if (create ? !prefs.create(gPath, options) : !prefs.open(gPath, options)) {
            fail(create ? "create over a regular file" : "open of a regular file");
        }
        if (create && readFile() != original) {
            fail("create changed the file before close");
        }
        Model model{linesOf(prefs), {}, {}};
        for (auto [code, arg] : ops) {
            switch (code % 4) {
                case 0: {
                    const std::string name = pickName(prefs, EntryKind::Group, arg);
                    if (prefs.selectGroup(name) != model.select(name)) {
                        fail("selectGroup differs from the model");
                    }
                    break;
                }
                case 1:
                    prefs.selectGroup("");
                    model.select("");
                    break;
                case 2: {
                    const std::string key = pickName(prefs, EntryKind::Key, arg);
                    if (prefs.readInt(key, code) != model.read(key, code)) {
                        fail("readInt differs from the model");
                    }
                    break;
                }
                case 3: {
                    const std::string key = pickName(prefs, EntryKind::Key, arg);
                    const std::int32_t value = (code & 0x80) ? INT32_MIN + arg : arg - 128;
                    prefs.writeInt(key, value);
                    model.write(key, value);
                    wrote = true;
                    break;
                }
            }
            if (linesOf(prefs) != model.lines) {
                fail("the store's lines differ from the model");
            }
        }
        held = linesOf(prefs);
        if (!prefs.close()) {
            fail("the save failed");
        }
    }
    if (std::distance(std::filesystem::directory_iterator(gPath.parent_path()),
                      std::filesystem::directory_iterator()) != 1) {
        fail("the save left a file beside the settings");
    }

    const std::string rewritten = readFile();
    if (create) {
        if (rewritten != (wrote ? build(held, true, options) : std::string())) {
            fail("the created file holds other bytes than the lines written");
        }
    } else if (!wrote) {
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
