// The share modes of the Windows file layer, against other handles that hold the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "general_edit.h"
#include "prefs/locked_file.h"
#include "prefs/preference_file.h"
#include "support/temp_files.h"

namespace glyphgrid {
namespace {

using testing::kGeneral;
using testing::namesIn;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using testing::writeGeneral;
namespace fs = std::filesystem;

const std::string kOriginal = "[general]\nencoding=2\n";

// Another program's handle on the file, closed at scope exit.
class Holder {
  public:
    Holder(const fs::path& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Holder() { close(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close() {
        if (isOpen()) {
            ::CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle_;
};

// The three ways in, against another program's handle. An update shares read only; reading
// shares read, or read and write when a writer already holds the file; create holds as an
// update does and leaves the content alone.
TEST(PreferenceFileWin32AccessTest, ShareModesAgainstAnotherHolder) {
    constexpr DWORD kRead = GENERIC_READ;
    constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kShareRead = FILE_SHARE_READ;
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const struct {
        const char* name;
        DWORD access;
        DWORD share;
        bool update;
        bool reading;
        bool create;
    } cases[] = {
        {"a reader sharing read and write", kRead, kShareAll, true, true, true},
        {"a reader sharing read only", kRead, kShareRead, false, true, false},
        {"a writer sharing read only", kReadWrite, kShareRead, false, true, false},
        {"a writer sharing read and write", kReadWrite, kShareAll, false, true, false},
        {"a reader sharing nothing", kRead, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "p.ini";
        writeBytes(path, kOriginal);
        Holder holder(path, c.access, c.share);
        ASSERT_TRUE(holder.isOpen());

        EXPECT_EQ(LockedFile::openForUpdate(path).isOpen(), c.update);
        EXPECT_EQ(LockedFile::openForReading(path).isOpen(), c.reading);
        std::error_code error;
        EXPECT_EQ(LockedFile::createForUpdate(path, error).isOpen(), c.create);
        EXPECT_EQ(!error, c.create);
        PreferenceFile prefs;
        EXPECT_EQ(prefs.open(path), c.update || c.reading);
        if (c.update || c.reading) {
            EXPECT_TRUE(prefs.selectGroup("general"));
            EXPECT_EQ(prefs.readInt("encoding", 0), 2);
        }
        prefs.close();
        holder.close();
        EXPECT_EQ(readBytes(path), kOriginal);
    }
}

// While we hold the file for update, other programs may read it but not write it.
TEST(PreferenceFileWin32AccessTest, UpdateLetsOthersReadOnly) {
    TempDir dir;
    const auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    EXPECT_TRUE(Holder(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).isOpen());
    EXPECT_FALSE(Holder(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).isOpen());
    EXPECT_FALSE(Holder(path, GENERIC_READ, FILE_SHARE_READ).isOpen())
        << "we hold write access, so a reader must share writing";
    prefs.close();

    // Reading shares read only when nobody writes, keeping writers out meanwhile.
    LockedFile reading = LockedFile::openForReading(path);
    ASSERT_TRUE(reading.isOpen());
    EXPECT_FALSE(Holder(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).isOpen());
}

TEST(PreferenceFileWin32AccessTest, ReadOnlyAttributeReadsButKeepsItsContent) {
    TempDir dir;
    const auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    if (Holder(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).isOpen()) {
        // Wine maps the attribute to permission bits, which root writes through.
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this user may write a read-only file here";
    }
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    EXPECT_TRUE(prefs.selectGroup("general"));
    EXPECT_EQ(prefs.readInt("encoding", 0), 2);
    prefs.writeInt("encoding", 1);
    prefs.close();
    EXPECT_FALSE(prefs.create(path));
    EXPECT_EQ(readBytes(path), kOriginal);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the scratch dir can go
}

// Names outside the ANSI code page reach the file system as they are.
TEST(PreferenceFileWin32AccessTest, WidePathRoundTrips) {
    TempDir dir;
    const auto path = dir / fs::path(L"\u0416\u042F.ini");
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.create(path));
    writeGeneral(prefs);
    prefs.close();
    EXPECT_EQ(readBytes(path), kGeneral);
}

// The save writes a new file beside the old one and renames it over, keeping the attributes.
TEST(PreferenceFileWin32SaveTest, ReplacesTheFileKeepingItsAttributes) {
    TempDir dir;
    const auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    writeGeneral(prefs);
    EXPECT_TRUE(prefs.close()) << prefs.lastError().message();
    EXPECT_EQ(readBytes(path), kGeneral);
    EXPECT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"p.ini"});
}

// Another process holding the file open for reading, started from beside this program and ended
// at scope exit.
class HolderProcess {
  public:
    // Holds for hold milliseconds, or until ended.
    HolderProcess(const fs::path& path, DWORD share, DWORD hold = 60000) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE write = nullptr;
        if (!::CreatePipe(&read_, &write, &inherit, 0)) {
            return;
        }
        ::SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
        wchar_t self[MAX_PATH];
        const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const fs::path holder =
            fs::path(std::wstring(self, length)).parent_path() / L"prefs_file_holder.exe";
        std::wstring command = L"\"" + holder.wstring() + L"\" \"" + path.wstring() + L"\" " +
                               std::to_wstring(share) + L" " + std::to_wstring(hold);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(holder.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &process)) {
            process_ = process.hProcess;
            ::CloseHandle(process.hThread);
        }
        ::CloseHandle(write);  // so that the read ends when the holder does
        char held = 0;
        DWORD got = 0;
        holds_ = process_ != nullptr && ::ReadFile(read_, &held, 1, &got, nullptr) && got == 1 &&
                 held == '1';
    }
    ~HolderProcess() {
        if (process_ != nullptr) {
            ::TerminateProcess(process_, 0);
            ::WaitForSingleObject(process_, 10000);
            ::CloseHandle(process_);
        }
        if (read_ != nullptr) {
            ::CloseHandle(read_);
        }
    }
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;
    bool holds() const { return holds_; }

  private:
    HANDLE read_ = nullptr;
    HANDLE process_ = nullptr;
    bool holds_ = false;
};

// Another program that merely reads the file keeps a save from renaming over it unless it shares
// deletion too. The save then tries the rename again for a moment and, still held, rewrites the
// file in place: the whole new text and nothing of the longer old file's tail, nothing left
// beside it. Table: the reader's share mode.
TEST(PreferenceFileWin32SaveTest, SavesWhileAnotherProgramReadsTheFile) {
    const std::string longer = "[general]\nencoding=2\n; " + std::string(200, 'x') + "\n";
    const struct {
        const char* name;
        DWORD share;
    } cases[] = {
        {"sharing read and write", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"sharing read, write and delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "p.ini";
        writeBytes(path, longer);
        HolderProcess reader(path, c.share);
        ASSERT_TRUE(reader.holds());
        PreferenceFile prefs;
        ASSERT_TRUE(prefs.create(path));
        writeGeneral(prefs);
        EXPECT_TRUE(prefs.close()) << prefs.lastError().message();
        EXPECT_EQ(readBytes(path), kGeneral);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"p.ini"});
    }
}

// A reader that shares only reading lets no one write: the store cannot take the file for the
// save, says why, and the old file stays as it was.
TEST(PreferenceFileWin32SaveTest, ReaderThatSharesNoWritingKeepsTheOldFile) {
    TempDir dir;
    const auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    HolderProcess reader(path, FILE_SHARE_READ);
    ASSERT_TRUE(reader.holds());
    PreferenceFile prefs;
    EXPECT_FALSE(prefs.create(path));
    EXPECT_FALSE(prefs.lastError().message().empty());
    EXPECT_EQ(readBytes(path), kOriginal);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"p.ini"});
}

// A save waits a bounded time for another program whose handle keeps writers out, and saves once
// it lets go; one that holds on past the wait fails the save with words for it.
TEST(PreferenceFileWin32SaveTest, SaveWaitsForAHolderThatLetsGo) {
    TempDir dir;
    const auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    {
        HolderProcess reader(path, FILE_SHARE_READ, 300);
        ASSERT_TRUE(reader.holds());
        PreferenceFile prefs;
        ASSERT_TRUE(prefs.create(path)) << prefs.lastError().message();
        writeGeneral(prefs);
        EXPECT_TRUE(prefs.close()) << prefs.lastError().message();
        EXPECT_EQ(readBytes(path), kGeneral);
    }
    HolderProcess reader(path, FILE_SHARE_READ);
    ASSERT_TRUE(reader.holds());
    PreferenceFile prefs;
    EXPECT_FALSE(prefs.create(path));
    EXPECT_EQ(prefs.lastError(), fileError(FileError::lockHeld));
    EXPECT_EQ(prefs.lastError().message(), "another program holds the file's lock");
    EXPECT_EQ(readBytes(path), kGeneral);
}

// Ten instances closed together all save, one after another, whichever holds the file as
// another lets go of it for its rename; the file is then one whole version, and nothing is left
// beside it.
TEST(PreferenceFileWin32SaveTest, TenSavesAtOnceAllSave) {
    TempDir dir;
    const auto path = dir / "glgr.ini";
    writeBytes(path, kOriginal);
    std::vector<std::string> causes(10);
    {
        std::vector<std::thread> savers;
        for (int i = 0; i < 10; ++i) {
            savers.emplace_back([&, i] {
                PreferenceFile prefs;
                if (!prefs.create(path)) {
                    causes[i] = "create: " + prefs.lastError().message();
                    return;
                }
                prefs.selectGroup("general");
                prefs.writeInt("encoding", i);
                if (!prefs.close()) {
                    causes[i] = "close: " + prefs.lastError().message();
                }
            });
        }
        for (std::thread& saver : savers) {
            saver.join();
        }
    }
    EXPECT_EQ(causes, std::vector<std::string>(10));
    const std::string text = readBytes(path);
    bool whole = false;
    for (int i = 0; i < 10; ++i) {
        whole = whole ||
                text == "\xEF\xBB\xBF\r\n[general]\r\nencoding = " + std::to_string(i) + "\r\n";
    }
    EXPECT_TRUE(whole) << text;
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"glgr.ini"});
}

// A folder that takes no new file, holding a file that may be written: the save rewrites the
// file in place, the whole new text and nothing of the longer old one's tail. The folder is
// made outside Wine by unwritable_folder.sh, which names it in GLYPHGRID_UNWRITABLE_FOLDER.
TEST(PreferenceFileWin32SaveTest, FolderThatTakesNoNewFileRewritesInPlace) {
    const wchar_t* folder = ::_wgetenv(L"GLYPHGRID_UNWRITABLE_FOLDER");
    if (folder == nullptr) {
        GTEST_SKIP() << "unwritable_folder.sh makes the folder and runs this";
    }
    const fs::path path = fs::path(folder) / L"p.ini";
    PreferenceFile prefs;
    ASSERT_TRUE(prefs.create(path)) << prefs.lastError().message();
    writeGeneral(prefs);
    EXPECT_TRUE(prefs.close()) << prefs.lastError().message();
    EXPECT_EQ(readBytes(path), kGeneral);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"p.ini"});
}

// After the replace the handle holds the new file as it held the old one.
TEST(PreferenceFileWin32SaveTest, HoldMovesToTheNewFile) {
    TempDir dir;
    const auto path = dir / "p.ini";
    writeBytes(path, kOriginal);
    LockedFile file = LockedFile::openForUpdate(path);
    ASSERT_TRUE(file.isOpen());
    ASSERT_FALSE(file.replace("new"));
    EXPECT_FALSE(Holder(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).isOpen());
    EXPECT_TRUE(Holder(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE).isOpen());
    file.close();
    EXPECT_TRUE(Holder(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).isOpen());
    EXPECT_EQ(readBytes(path), "new");
}

}  // namespace
}  // namespace glyphgrid
