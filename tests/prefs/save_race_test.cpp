// Saves that meet each other or a reader, and saves killed halfway: whoever looks at the file
// finds one whole version, or none where none was.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "prefs/preference_file.h"
#include "support/temp_files.h"

namespace glyphgrid {
namespace {

using testing::namesIn;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
namespace fs = std::filesystem;

// The save at exit of an instance that shows page and has `extra` more keys; true if saved.
bool save(const fs::path& path, int page, int extra = 0) {
    PreferenceFile prefs;
    if (!prefs.create(path)) {
        return false;
    }
    prefs.selectGroup("general");
    prefs.writeInt("encoding", page);
    for (int k = 0; k < extra; ++k) {
        prefs.writeInt("key" + std::to_string(k), k);
    }
    return prefs.close();
}

// The bytes that save() writes.
std::string saved(int page, int extra = 0) {
    std::string text = "\xEF\xBB\xBF\r\n[general]\r\nencoding = " + std::to_string(page) + "\r\n";
    for (int k = 0; k < extra; ++k) {
        text += "key" + std::to_string(k) + " = " + std::to_string(k) + "\r\n";
    }
    return text;
}

int exitCodeOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

// Ten instances that save at the same moment all save, one after another: the file is one
// whole version of them and nothing is left beside it, whether it existed before or not.
TEST(PreferenceFileRaceTest, InstancesSavingTogetherAllSave) {
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "file there" : "no file yet");
        for (int round = 0; round < 5; ++round) {
            TempDir dir;
            auto path = dir / "glgr.ini";
            if (existed) {
                writeBytes(path, "[general]\nencoding=2\n");
            }
            int go[2];
            ASSERT_EQ(::pipe(go), 0);
            std::vector<pid_t> children;
            for (int i = 0; i < 10; ++i) {
                pid_t child = ::fork();
                if (child == 0) {
                    char byte;
                    ::close(go[1]);
                    ::_exit(::read(go[0], &byte, 1) == 0 && save(path, i % 3, i) ? 0 : 1);
                }
                children.push_back(child);
            }
            ::close(go[0]);
            ::close(go[1]);  // all start at once
            std::set<std::string> versions;
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(exitCodeOf(children[static_cast<std::size_t>(i)]), 0) << "instance " << i;
                versions.insert(saved(i % 3, i));
            }
            EXPECT_TRUE(versions.count(readBytes(path))) << readBytes(path);
            EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"glgr.ini"});
        }
    }
}

// A save waits for another holder a few seconds: one that lets go meanwhile is waited for; one
// that keeps the file (another program's flock) fails the save, which then leaves the file.
TEST(PreferenceFileRaceTest, SaveWaitsForAHolderABoundedTime) {
    for (const bool letsGo : {true, false}) {
        SCOPED_TRACE(letsGo ? "holder lets go" : "holder keeps it");
        TempDir dir;
        auto path = dir / "glgr.ini";
        writeBytes(path, "[general]\nencoding=2\n");
        const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        std::thread release;
        if (letsGo) {
            release = std::thread([holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::close(holder);
            });
        }
        PreferenceFile prefs;
        EXPECT_EQ(prefs.create(path), letsGo);
        if (letsGo) {
            release.join();
            prefs.selectGroup("general");
            prefs.writeInt("encoding", 1);
            EXPECT_TRUE(prefs.close());
            EXPECT_EQ(readBytes(path), saved(1));
        } else {
            EXPECT_EQ(prefs.lastError(), std::errc::resource_unavailable_try_again);
            EXPECT_EQ(readBytes(path), "[general]\nencoding=2\n");
            ::close(holder);
        }
    }
}

// While first saves run, a reader finds no file or the whole text, never an empty or a partial
// one.
TEST(PreferenceFileRaceTest, ReaderNeverSeesAFirstSaveHalfDone) {
    TempDir dir;
    auto path = dir / "glgr.ini";
    const std::string whole = saved(1, 20);
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::string odd;
    std::thread reader([&] {
        while (!stop) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            std::string text(whole.size() + 1, '\0');
            const ssize_t n = ::read(fd, text.data(), text.size());
            ::close(fd);
            text.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
            if (text != whole && odd.empty()) {
                odd = text.empty() ? "(empty)" : text;
            }
            ++seen;
        }
    });
    for (int round = 0; round < 200; ++round) {
        fs::remove(path);
        ASSERT_TRUE(save(path, 1, 20));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(odd, "") << "a reader saw a file that was not the whole text";
    EXPECT_GT(seen.load(), 0) << "the reader never found the file";
}

// Killed at any moment of its saves, an instance leaves the old text or the new one whole, and
// where there was no file, none or the new one: on the path that replaces the file, and on the
// one that rewrites it in place (here because it has a second hard link). A shorter text
// follows a longer one, so an old tail would show.
TEST(PreferenceFileRaceTest, SavesKilledHalfwayLeaveOneVersion) {
    const struct {
        const char* name;
        bool firstSave;  // each save is of a missing file
        bool hardLink;
    } cases[] = {
        {"first saves", true, false},
        {"in place", false, true},
        {"replacing", false, false},
    };
    std::mt19937 random(20261224);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto path = dir / "glgr.ini";
        const std::string longer = saved(2, 30);
        const std::string shorter = saved(1);
        int damaged = 0;
        std::string example;
        for (int kill = 0; kill < 60; ++kill) {
            if (!c.firstSave) {
                writeBytes(path, longer);
                if (c.hardLink && !fs::exists(dir / "link.ini")) {
                    fs::create_hard_link(path, dir / "link.ini");
                }
            }
            pid_t child = ::fork();
            if (child == 0) {
                for (int i = 0;; ++i) {
                    if (c.firstSave) {
                        ::unlink(path.c_str());
                    }
                    save(path, i % 2 == 0 ? 1 : 2, i % 2 == 0 ? 0 : 30);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            ::kill(child, SIGKILL);
            ASSERT_EQ(exitCodeOf(child), 200 + SIGKILL);
            std::string text = fs::exists(path) ? readBytes(path) : "(none)";
            // In place, a text cut short after its write ends in blank lines; they read as none.
            while (c.hardLink && text.ends_with("\n\n")) {
                text.pop_back();
            }
            const bool whole =
                text == longer || text == shorter || (c.firstSave && text == "(none)");
            if (!whole && damaged++ == 0) {
                example = text;
            }
        }
        EXPECT_EQ(damaged, 0) << "for instance: " << example;
        std::set<std::string> expected{"glgr.ini"};
        if (c.hardLink) {
            expected.insert("link.ini");
        }
        // Leftovers of killed saves go with the next save.
        EXPECT_TRUE(save(path, 1));
        EXPECT_EQ(namesIn(dir.path()), expected);
    }
}

}  // namespace
}  // namespace glyphgrid
