// The save at close against real faults and real file-system shapes: a full file system, a
// file-size limit, a directory that takes no new file, symbolic links, hard links, a bind mount,
// mode, owner, ACLs and extended attributes, leftovers of earlier saves.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "prefs/preference_file.h"
#include "support/in_child.h"
#include "support/temp_files.h"

namespace glyphgrid {
namespace {

using testing::inChild;
using testing::namesIn;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
namespace fs = std::filesystem;

const std::string kOld = "[general]\nencoding=2\n; the user's own notes\n";
const std::string kNew = "\xEF\xBB\xBF\r\n[general]\r\nencoding = 1\r\n; the user's own notes\r\n";

// The edit whose result is kNew.
bool saveEncodingOne(const fs::path& path) {
    PreferenceFile prefs;
    if (!prefs.open(path)) {
        return false;
    }
    prefs.selectGroup("general");
    prefs.writeInt("encoding", 1);
    return prefs.close();
}

// In a child of inChild: becomes uid, of group gid and the supplementary groups, for good.
// False where the system refuses.
bool becomeUser(uid_t uid, gid_t gid, std::initializer_list<gid_t> groups = {}) {
    return ::setgroups(groups.size(), groups.begin()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

ino_t inodeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(PreferenceFileSaveTest, ReplacesTheFileKeepingModeAndOwner) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOld);
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 1234 : ::geteuid();
    const gid_t group = root ? 5678 : ::getegid();
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    const ino_t before = inodeOf(path);

    ASSERT_TRUE(saveEncodingOne(path));
    EXPECT_EQ(readBytes(path), kNew);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_NE(st.st_ino, before) << "a new file took the name";
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"p.ini"});
}

// The file a link points to is replaced and the link stays a link; a dangling link's target
// comes into being. Links may be relative to their own directory and may chain.
TEST(PreferenceFileSaveTest, SymbolicLinksKeepWorking) {
    const struct {
        const char* name;
        fs::path link;    // relative to the scratch directory
        fs::path target;  // what the link says
        fs::path file;    // the file that ends up holding the text
        bool fileExists;
    } cases[] = {
        {"link into another directory", "p.ini", "real/file.ini", "real/file.ini", true},
        {"chain of links", "p.ini", "hop.ini", "real/file.ini", true},
        {"dangling link", "p.ini", "real/later.ini", "real/later.ini", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "real");
        if (c.fileExists) {
            writeBytes(dir / c.file.string(), kOld);
        }
        fs::create_symlink(c.target, dir / c.link.string());
        if (c.target == "hop.ini") {
            fs::create_symlink("real/file.ini", dir / "hop.ini");
        }
        const std::string expected =
            c.fileExists ? kNew : kNew.substr(0, 5) + "[general]\r\nencoding = 1\r\n";

        PreferenceFile prefs;
        EXPECT_EQ(prefs.open(dir / c.link.string()), c.fileExists);
        prefs.selectGroup("general");
        prefs.writeInt("encoding", 1);
        EXPECT_TRUE(prefs.close()) << prefs.lastError().message();
        EXPECT_EQ(readBytes(dir / c.file.string()), expected);
        EXPECT_TRUE(fs::is_symlink(dir / c.link.string()));
        EXPECT_EQ(fs::read_symlink(dir / c.link.string()), c.target);
        EXPECT_EQ(namesIn(dir / "real"), std::set<std::string>{c.file.filename().string()});

        // create goes through the link the same way.
        ASSERT_TRUE(prefs.create(dir / c.link.string()));
        EXPECT_EQ(readBytes(dir / c.file.string()), expected) << "kept until close";
        prefs.selectGroup("general");
        prefs.writeInt("encoding", 1);
        prefs.writeInt("hexnum", 0);
        EXPECT_TRUE(prefs.close());
        EXPECT_EQ(readBytes(dir / c.file.string()),
                  kNew.substr(0, 5) + "[general]\r\nencoding = 1\r\nhexnum = 0\r\n");
        EXPECT_TRUE(fs::is_symlink(dir / c.link.string()));
    }
}

// A file system with no room left: the new file cannot be written, the old one stays.
class FullFileSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        }
        mount_ = dir_ / "small";
        fs::create_directory(mount_);
        if (::mount("glyphgrid-test", mount_.c_str(), "tmpfs", 0, "size=256k") != 0) {
            std::error_code cause(errno, std::system_category());
            fs::remove(mount_);
            mount_.clear();
            GTEST_SKIP() << "cannot mount a tmpfs here: " << cause.message();
        }
    }
    void TearDown() override {
        if (!mount_.empty()) {
            ::umount2(mount_.c_str(), MNT_DETACH);
        }
    }
    // Fills what is left of the file system.
    void fill() {
        std::string block(4096, 'x');
        FILE* filler = std::fopen((mount_ / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
        // A byte at a time, to the last one that fits.
        filler = std::fopen((mount_ / "filler").c_str(), "ab");
        ASSERT_NE(filler, nullptr);
        std::setvbuf(filler, nullptr, _IONBF, 0);
        while (std::fputc('x', filler) != EOF) {
        }
        std::fclose(filler);
    }

    TempDir dir_;
    fs::path mount_;
};

TEST_F(FullFileSystem, SaveFailsAndLeavesTheOldFile) {
    auto path = mount_ / "glgr.ini";
    writeBytes(path, kOld);
    fill();

    PreferenceFile prefs;
    ASSERT_TRUE(prefs.open(path));
    prefs.selectGroup("general");
    prefs.writeInt("encoding", 1);
    EXPECT_FALSE(prefs.close());
    EXPECT_EQ(prefs.lastError(), std::error_code(ENOSPC, std::system_category()));
    EXPECT_EQ(prefs.lastError().message(), "No space left on device");
    EXPECT_EQ(readBytes(path), kOld);
    EXPECT_EQ(namesIn(mount_), (std::set<std::string>{"filler", "glgr.ini"}));

    ASSERT_TRUE(prefs.create(path));
    prefs.writeInt("k", 1);
    EXPECT_FALSE(prefs.close());
    EXPECT_EQ(readBytes(path), kOld);

    fs::remove(mount_ / "filler");
    EXPECT_TRUE(saveEncodingOne(path));
    EXPECT_EQ(readBytes(path), kNew);
}

// Past RLIMIT_FSIZE the save fails whether SIGXFSZ is ignored or not: the process lives on
// to report it, and the old file is whole. A second thread is about, as in the program, since
// the signal goes to whichever thread does not block it.
TEST(PreferenceFileSaveTest, FileSizeLimitFailsTheSave) {
    for (bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ by default");
        TempDir dir;
        auto path = dir / "p.ini";
        writeBytes(path, kOld);
        int code = inChild([&] {
            ::signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
            std::promise<void> saved;
            std::thread bystander([done = saved.get_future()] { done.wait(); });
            struct Join {
                std::promise<void>& saved;
                std::thread& thread;
                ~Join() {
                    saved.set_value();
                    thread.join();
                }
            } join{saved, bystander};
            const rlimit limit{16, 16};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                return 1;
            }
            PreferenceFile prefs;
            if (!prefs.open(path)) {
                return 2;
            }
            prefs.selectGroup("general");
            prefs.writeInt("encoding", 1);
            if (prefs.close()) {
                return 3;
            }
            return prefs.lastError() == std::error_code(EFBIG, std::system_category()) ? 0 : 4;
        });
        EXPECT_EQ(code, 0) << "1 setrlimit, 2 open, 3 saved, 4 another cause, 2xx signal";
        EXPECT_EQ(readBytes(path), kOld);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"p.ini"});
    }
}

// A directory that takes no new file, holding a file that may be written: the file is
// rewritten in place, for open and for create. As root (who writes anywhere) the check runs
// in a child that has become nobody.
TEST(PreferenceFileSaveTest, DirectoryWithoutWriteAccessRewritesInPlace) {
    TempDir dir;
    auto lockedDir = dir / "locked";
    fs::create_directory(lockedDir);
    auto path = lockedDir / "p.ini";
    writeBytes(path, kOld + "a tail longer than what replaces it, which must go\n");
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(::chmod(lockedDir.c_str(), 0555), 0);
    const ino_t before = inodeOf(path);

    int code = inChild([&] {
        if (root && !becomeUser(nobody, nobody)) {
            return 100;
        }
        PreferenceFile prefs;
        if (!prefs.open(path)) {
            return 1;
        }
        prefs.selectGroup("general");
        prefs.writeInt("encoding", 1);
        if (!prefs.close()) {
            return 2;
        }
        if (readBytes(path) != kNew + "a tail longer than what replaces it, which must go = \r\n") {
            return 3;
        }
        if (!prefs.create(path)) {
            return 4;
        }
        prefs.writeInt("k", 1);
        if (!prefs.close()) {
            return 5;
        }
        return readBytes(path) == kNew.substr(0, 5) + "k = 1\r\n" ? 0 : 6;
    });
    ::chmod(lockedDir.c_str(), 0755);
    EXPECT_EQ(code, 0) << "1 open, 2 close, 3 bytes, 4 create, 5 close, 6 bytes";
    EXPECT_EQ(inodeOf(path), before) << "the same file, rewritten";
    EXPECT_EQ(namesIn(lockedDir), std::set<std::string>{"p.ini"});
}

// The output of a shell command, or nothing with ok false when it fails.
std::string outputOf(const std::string& command, bool& ok) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    ok = pipe != nullptr;
    if (pipe != nullptr) {
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            text.append(buffer, n);
        }
        ok = ::pclose(pipe) == 0;
    }
    return text;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// What the new file takes over: the ACL, the user's attributes; and no ACL that the directory
// would give a new file but the old one did not have.
TEST(PreferenceFileSaveTest, AclAndAttributesAreCarriedOver) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOld);
    bool ok = false;
    outputOf("setfacl -m u:nobody:rw " + quoted(path) + " 2>&1", ok);
    if (!ok) {
        GTEST_SKIP() << "setfacl (Debian's acl) is missing or the file system has no ACLs";
    }
    if (::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "the file system has no user attributes";
    }
    const std::string acl = outputOf("getfacl -cp " + quoted(path), ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
    // A default ACL that a new file in the directory would inherit.
    outputOf("setfacl -d -m u:daemon:r " + quoted(dir.path()), ok);
    ASSERT_TRUE(ok);
    auto plain = dir / "plain.ini";
    writeBytes(plain, kOld);
    outputOf("setfacl -b " + quoted(plain), ok);
    ASSERT_TRUE(ok);
    const std::string plainAcl = outputOf("getfacl -cp " + quoted(plain), ok);
    const ino_t before = inodeOf(path);

    ASSERT_TRUE(saveEncodingOne(path));
    ASSERT_TRUE(saveEncodingOne(plain));
    EXPECT_EQ(readBytes(path), kNew);
    EXPECT_NE(inodeOf(path), before) << "replaced, not rewritten";
    EXPECT_EQ(outputOf("getfacl -cp " + quoted(path), ok), acl);
    char note[8] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.note", note, sizeof note), 4);
    EXPECT_EQ(std::string(note), "kept");
    EXPECT_EQ(outputOf("getfacl -cp " + quoted(plain), ok), plainAcl)
        << "no ACL from the directory";
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"p.ini", "plain.ini"}));
}

// Another user's file saved by a member of its group keeps its owner and group, so it is
// rewritten in place: in a group-writable directory, and in a sticky one that would not let the
// member replace it. As root, the check runs in a child that has become that member.
TEST(PreferenceFileSaveTest, AnotherUsersFileKeepsItsOwner) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "files of two users need root to make";
    }
    const uid_t alice = 2001, bob = 2002;
    const gid_t team = 2100;
    for (const mode_t dirMode : {02775, 01777}) {
        SCOPED_TRACE(dirMode == 01777 ? "sticky directory" : "group directory");
        TempDir scratch;
        auto dir = scratch / "shared";
        fs::create_directory(dir);
        ASSERT_EQ(::chown(dir.c_str(), 0, team), 0);
        ASSERT_EQ(::chmod(dir.c_str(), dirMode), 0);
        auto path = dir / "glgr.ini";
        writeBytes(path, kOld);
        ASSERT_EQ(::chown(path.c_str(), alice, team), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
        const ino_t before = inodeOf(path);
        int code = inChild([&] {
            if (!becomeUser(bob, bob, {team})) {
                return 100;
            }
            return saveEncodingOne(path) ? 0 : 1;
        });
        EXPECT_EQ(code, 0) << "100 setresuid, 1 the save failed";
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, alice);
        EXPECT_EQ(st.st_gid, team);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(st.st_ino, before) << "rewritten in place";
        EXPECT_EQ(readBytes(path), kNew);
        EXPECT_EQ(namesIn(dir), std::set<std::string>{"glgr.ini"});
    }
}

// A file with other hard links is rewritten in place, so that every name sees the save.
TEST(PreferenceFileSaveTest, HardLinksStayLinked) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOld);
    fs::create_hard_link(path, dir / "other.ini");
    ASSERT_TRUE(saveEncodingOne(path));
    EXPECT_EQ(readBytes(path), kNew);
    EXPECT_EQ(readBytes(dir / "other.ini"), kNew);
    EXPECT_EQ(fs::hard_link_count(path), 2u);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"other.ini", "p.ini"}));
}

// A file bind-mounted over the name, as containers have them, cannot be renamed over; it is
// written where it is.
TEST(PreferenceFileSaveTest, BindMountedFileIsRewrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a bind mount needs root";
    }
    TempDir dir;
    auto source = dir / "source.ini";
    auto path = dir / "p.ini";
    writeBytes(source, kOld);
    writeBytes(path, "");
    if (::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind-mount here: "
                     << std::error_code(errno, std::system_category()).message();
    }
    const bool saved = saveEncodingOne(path);
    ::umount2(path.c_str(), MNT_DETACH);
    EXPECT_TRUE(saved);
    EXPECT_EQ(readBytes(source), kNew);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"p.ini", "source.ini"}));
}

// The new files that killed saves left are removed by the next save: only regular files of the
// save's own naming for that file, with one link, and none that another save still holds. Through
// a symbolic link the target's folder is cleaned of those alone, not of names another program
// gives its own saves of the target.
TEST(PreferenceFileSaveTest, LeftoversOfEarlierSavesAreRemoved) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOld);
    for (const char* name : {".p.ini.glgr-AbC123", ".p.ini.glgr-zzzzzz", ".p.ini.glgr-Held01",
                             ".p.ini.glgr-Linked", ".p.ini.glgr-toolong", ".p.ini.glgr-ab-123",
                             ".p.ini.AbC123", ".q.ini.glgr-AbC123", "p.ini.glgr-AbC123"}) {
        writeBytes(dir / name, "left");
    }
    fs::create_hard_link(dir / ".p.ini.glgr-Linked", dir / "second name");
    fs::create_directory(dir / ".p.ini.glgr-Dir001");
    fs::create_symlink("p.ini", dir / ".p.ini.glgr-Link01");
    const int held = ::open((dir / ".p.ini.glgr-Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(saveEncodingOne(path));
    ::close(held);
    EXPECT_EQ(readBytes(path), kNew);
    EXPECT_EQ(namesIn(dir.path()),
              (std::set<std::string>{"p.ini", ".p.ini.glgr-Held01", ".p.ini.glgr-Linked",
                                     "second name", ".p.ini.glgr-toolong", ".p.ini.glgr-ab-123",
                                     ".p.ini.AbC123", ".q.ini.glgr-AbC123", "p.ini.glgr-AbC123",
                                     ".p.ini.glgr-Dir001", ".p.ini.glgr-Link01"}));

    fs::create_directory(dir / "real");
    writeBytes(dir / "real" / "thesis.txt", kOld);
    writeBytes(dir / "real" / ".thesis.txt.Ab12Cd", "another program's save in progress");
    writeBytes(dir / "real" / ".thesis.txt.glgr-Left01", "left");
    writeBytes(dir / "real" / ".link.ini.glgr-Left01", "not named after the target");
    fs::create_symlink("real/thesis.txt", dir / "link.ini");
    ASSERT_TRUE(saveEncodingOne(dir / "link.ini"));
    EXPECT_EQ(readBytes(dir / "real" / "thesis.txt"), kNew);
    EXPECT_EQ(namesIn(dir / "real"),
              (std::set<std::string>{"thesis.txt", ".thesis.txt.Ab12Cd", ".link.ini.glgr-Left01"}));
}

// Scratch users for the checks that need two: the runner and another member of its group.
constexpr uid_t kRunner = 2001, kOther = 2002;
constexpr gid_t kTeam = 2100;

// Runs check as kRunner, a member of kTeam, or as root when asRoot.
int asRunner(bool asRoot, const std::function<int()>& check) {
    return inChild([&] {
        if (!asRoot && !becomeUser(kRunner, kRunner, {kTeam})) {
            return 100;
        }
        return check();
    });
}

// Another user's leftovers are theirs, whatever their names: the runner removes only its own.
TEST(PreferenceFileSaveTest, LeftoversOfAnotherUserStay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "files of two users need root to make";
    }
    TempDir scratch;
    auto dir = scratch / "sticky";
    fs::create_directory(dir);
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    auto path = dir / "glgr.ini";
    writeBytes(path, kOld);
    ASSERT_EQ(::chown(path.c_str(), kRunner, kRunner), 0);
    for (const auto& [name, owner] : {std::pair{".glgr.ini.glgr-Their1", kOther},
                                      std::pair{".glgr.ini.glgr-Mine01", kRunner}}) {
        writeBytes(dir / name, "left");
        ASSERT_EQ(::chown((dir / name).c_str(), owner, owner), 0);
    }
    for (const bool asRoot : {false, true}) {
        SCOPED_TRACE(asRoot ? "saved by root" : "saved by the runner");
        EXPECT_EQ(asRunner(asRoot, [&] { return saveEncodingOne(path) ? 0 : 1; }), 0);
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"glgr.ini", ".glgr.ini.glgr-Their1"}));
    }
}

// A glgr.ini that is a symbolic link is followed only when the link belongs to the runner or to
// root, or lies in a folder that no one else can write. A link planted by another user is
// neither read nor written through, to a file that exists or not, and the failed save names the
// link; the file it points to stays as it was, and no file comes into being.
TEST(PreferenceFileSaveTest, LinkOfAnotherUserIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "links of two users need root to make";
    }
    const struct {
        const char* name;
        mode_t dirMode;
        uid_t dirOwner;
        uid_t linkOwner;
        bool asRoot;
        bool followed;
    } cases[] = {
        {"group folder, another member's link", 02775, 0, kOther, false, false},
        {"sticky folder, another user's link", 01777, 0, kOther, false, false},
        {"sticky folder, root runs it", 01777, 0, kOther, true, false},
        {"folder of another user", 0755, kOther, kOther, false, false},
        {"group folder, the runner's own link", 02775, 0, kRunner, false, true},
        {"sticky folder, root's link", 01777, 0, 0, false, true},
        {"folder only root writes", 0755, 0, kOther, false, true},
    };
    for (const auto& c : cases) {
        for (const bool chained : {false, true}) {
            for (const bool dangling : {false, true}) {
                SCOPED_TRACE(std::string(c.name) +
                             (chained ? ", behind the runner's own link" : "") +
                             (dangling ? ", dangling" : ""));
                TempDir scratch;
                // The runner's private file, in a folder the other user cannot list.
                auto privateDir = scratch / "private";
                fs::create_directory(privateDir);
                ASSERT_EQ(::chown(privateDir.c_str(), kRunner, kRunner), 0);
                ASSERT_EQ(::chmod(privateDir.c_str(), 0711), 0);
                auto thesis = privateDir / "thesis.txt";
                if (!dangling) {
                    writeBytes(thesis, kOld);
                    ASSERT_EQ(::chown(thesis.c_str(), kRunner, kRunner), 0);
                    ASSERT_EQ(::chmod(thesis.c_str(), 0600), 0);
                }
                auto shared = scratch / "shared";
                fs::create_directory(shared);
                ASSERT_EQ(::chown(shared.c_str(), c.dirOwner, kTeam), 0);
                ASSERT_EQ(::chmod(shared.c_str(), c.dirMode), 0);
                auto planted = shared / "glgr.ini";
                fs::create_symlink(thesis, planted);
                ASSERT_EQ(::lchown(planted.c_str(), c.linkOwner, c.linkOwner), 0);
                auto path = planted;
                if (chained) {
                    path = privateDir / "glgr.ini";
                    fs::create_symlink(planted, path);
                    const uid_t runner = c.asRoot ? 0 : kRunner;
                    ASSERT_EQ(::lchown(path.c_str(), runner, runner), 0);
                }

                const std::string refusal = "the symbolic link " + planted.string() +
                                            " belongs to another user, in a folder others can "
                                            "write; it is not followed";
                const int code = asRunner(c.asRoot, [&] {
                    PreferenceFile prefs;
                    if (prefs.open(path) != (c.followed && !dangling) || prefs.unreadable()) {
                        return 1;
                    }
                    prefs.selectGroup("general");
                    if (prefs.readInt("encoding", 9) != (c.followed && !dangling ? 2 : 9)) {
                        return 2;
                    }
                    prefs.close();
                    if (!prefs.create(path)) {
                        return prefs.lastError() == std::errc::permission_denied &&
                                       prefs.lastError().message() == refusal
                                   ? 10
                                   : 3;
                    }
                    prefs.selectGroup("general");
                    prefs.writeInt("encoding", 1);
                    return prefs.close() ? 0 : 4;
                });
                if (c.followed) {
                    EXPECT_EQ(code, 0) << "1 open, 2 read, 3 create, 4 close";
                    EXPECT_EQ(readBytes(thesis),
                              kNew.substr(0, 5) + "[general]\r\nencoding = 1\r\n");
                } else {
                    EXPECT_EQ(code, 10) << "1 open, 2 read, 3 another cause, 0 saved";
                    EXPECT_EQ(fs::exists(thesis), !dangling);
                    if (!dangling) {
                        EXPECT_EQ(readBytes(thesis), kOld);
                    }
                }
                EXPECT_TRUE(fs::is_symlink(planted));
            }
        }
    }
}

// A file that is there but cannot be read is told apart from one that is not there, or is no
// regular file: only the first is unreadable(), with the cause. Nothing is changed by the open.
TEST(PreferenceFileSaveTest, FileThatCannotBeReadIsToldApart) {
    TempDir dir;
    writeBytes(dir / "secret.ini", kOld);
    ASSERT_EQ(::chmod((dir / "secret.ini").c_str(), 0200), 0);
    fs::create_directory(dir / "folder.ini");
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0644), 0);
    {
        // Sparse: 5 GiB that take no room, ending in a setting.
        writeBytes(dir / "huge.ini", "");
        fs::resize_file(dir / "huge.ini", (std::uintmax_t{5} << 30) - 13);
        std::FILE* tail = std::fopen((dir / "huge.ini").c_str(), "ab");
        ASSERT_NE(tail, nullptr);
        std::fputs("encoding = 2\n", tail);
        std::fclose(tail);
    }
    const struct {
        const char* name;
        bool unreadable;
        std::error_condition cause;  // none: not looked at
        const char* createCause;     // what a save then says; none where it would save
    } cases[] = {
        {"missing.ini", false, std::errc::no_such_file_or_directory, nullptr},
        {"folder.ini", false, std::errc::is_a_directory, "Is a directory"},
        {"fifo.ini", false, std::errc::invalid_argument, "not a regular file"},
        {"huge.ini", true, std::errc::file_too_large, nullptr},
        {"secret.ini", true, std::errc::permission_denied, "Permission denied"},
    };
    if (::geteuid() == 0) {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        const int code = inChild([&] {
            // Root reads through permission bits; nobody does not.
            if (::geteuid() == 0 && !becomeUser(65534, 65534)) {
                return 100;
            }
            PreferenceFile prefs;
            if (prefs.open(path)) {
                return 1;
            }
            if (prefs.unreadable() != c.unreadable || prefs.lastError() != c.cause) {
                return 2;
            }
            if (c.createCause == nullptr) {
                return 0;
            }
            if (prefs.create(path)) {
                return 3;
            }
            return prefs.lastError().message() == c.createCause && !prefs.unreadable() ? 0 : 4;
        });
        EXPECT_EQ(code, 0) << "1 opened, 2 told wrong, 3 created, 4 another cause";
    }
    EXPECT_EQ(fs::file_size(dir / "huge.ini"), std::uintmax_t{5} << 30);
}

// A first save makes its file with the mode any new file gets under the umask.
TEST(PreferenceFileSaveTest, FirstSaveTakesTheUmasksMode) {
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        TempDir dir;
        const auto path = dir / "glgr.ini";
        const int code = inChild([&] {
            ::umask(mask);
            PreferenceFile prefs;
            if (!prefs.create(path)) {
                return 1;
            }
            prefs.writeInt("encoding", 1);
            return prefs.close() ? 0 : 2;
        });
        ASSERT_EQ(code, 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    }
}

// A rewrite in place fills out the old length with line ends only as far as the file-size limit
// allows: a text that fits is saved although the old file was longer than the limit.
TEST(PreferenceFileSaveTest, InPlaceFillStopsAtTheFileSizeLimit) {
    TempDir dir;
    const auto path = dir / "p.ini";
    writeBytes(path, "[general]\nencoding=2\nhexnum=1\n; 45 bytes.\n;;\n");
    ASSERT_EQ(fs::file_size(path), 45u);
    fs::create_hard_link(path, dir / "other.ini");
    const std::string worked = "\xEF\xBB\xBF\r\n[general]\r\nencoding = 1\r\nhexnum = 1\r\n";
    const int code = inChild([&] {
        const rlimit limit{42, 42};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 100;
        }
        PreferenceFile prefs;
        if (!prefs.create(path)) {
            return 1;
        }
        prefs.selectGroup("general");
        prefs.writeInt("encoding", 1);
        prefs.writeInt("hexnum", 1);
        return prefs.close() ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "1 create, 2 the save failed";
    EXPECT_EQ(readBytes(path), worked);
    EXPECT_EQ(readBytes(dir / "other.ini"), worked);
}

// The lock goes with the name to the new file: while one handle holds the file, no other may
// take it for update, before the save or after it.
TEST(PreferenceFileSaveTest, LockStaysWithTheNameAcrossTheReplace) {
    TempDir dir;
    auto path = dir / "p.ini";
    writeBytes(path, kOld);
    std::error_code error;
    LockedFile holder = LockedFile::createForUpdate(path, error);
    ASSERT_TRUE(holder.isOpen()) << error.message();
    LockedFile reader = LockedFile::openForReading(path);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_FALSE(LockedFile::openForUpdate(path).isOpen());

    ASSERT_FALSE(holder.replace("new"));
    EXPECT_FALSE(LockedFile::openForUpdate(path).isOpen());
    EXPECT_FALSE(LockedFile::createForUpdate(path, error).isOpen());
    EXPECT_EQ(error, fileError(FileError::lockHeld));
    EXPECT_EQ(error.message(), "another program holds the file's lock");
    std::string held(kOld.size(), '\0');
    EXPECT_EQ(reader.read(held), kOld.size());
    EXPECT_EQ(held, kOld) << "a reader from before keeps the old text whole";

    ASSERT_FALSE(holder.replace("newer"));
    EXPECT_EQ(readBytes(path), "newer");
    holder.close();
    EXPECT_TRUE(LockedFile::openForUpdate(path).isOpen());
}

}  // namespace
}  // namespace glyphgrid
