// How a save puts a new text where the old file is: the one place that chooses the way, over the
// steps each platform's file layer provides. Used by LockedFile::replace alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace glyphgrid {

// The steps a save is made of, on the file that a LockedFile holds and the name it saves to.
// Each returns the cause of a failure, empty on success; none throws.
class SaveSteps {
  public:
    struct OldFile {
        bool exists = false;      // false for a file still to be created
        bool otherLinks = false;  // other hard links, which a new file would part from it
    };

    // Looks at the old file, and removes earlier saves' leftovers beside it.
    virtual std::error_code examine(OldFile& old) noexcept = 0;

    // The new file beside the old one, uniquely named, held, private until it has the old
    // file's attributes. folderRefuses is set when the folder takes no new file.
    virtual std::error_code makeNewFile(bool& folderRefuses) noexcept = 0;
    // The old file's attributes (mode, owner, ACL, extended attributes; on Windows the file
    // attributes) on the new one; all is cleared when one could not be given to it.
    virtual std::error_code carryAttributes(bool& all) noexcept = 0;
    virtual std::error_code writeNewFile(std::string_view data) noexcept = 0;
    virtual std::error_code flushNewFile() noexcept = 0;
    // The new file takes the name. refusedButWritable is set where the name cannot be renamed
    // over but the old file, still held, can be written where it is.
    virtual std::error_code renameNewFile(bool& refusedButWritable) noexcept = 0;
    // After the rename: the new file is the one held from now on; the name is flushed to disk.
    virtual std::error_code adoptNewFile() noexcept = 0;
    // Before the rename, or after one that failed: the new file is gone.
    virtual void discardNewFile() noexcept = 0;

    // The old file's size as it is now, for a rewrite in place.
    virtual std::error_code oldSize(std::uint64_t& size) noexcept = 0;
    // The most bytes a file may hold for this process (POSIX: RLIMIT_FSIZE), and the cause a
    // text beyond it fails with.
    virtual std::optional<std::uint64_t> fileSizeLimit() noexcept = 0;
    virtual std::error_code tooLarge() noexcept = 0;
    // Room for size bytes, claimed without changing the old file's size or content.
    virtual std::error_code claimSpace(std::uint64_t size) noexcept = 0;
    // Writes data over the old file from its start, in one write where the system allows;
    // written says how much of it reached the file.
    virtual std::error_code writeOldFile(std::string_view data, std::size_t& written) noexcept = 0;
    virtual std::error_code cutOldFile(std::uint64_t size) noexcept = 0;
    virtual std::error_code flushOldFile() noexcept = 0;

  protected:
    ~SaveSteps() = default;
};

// Makes data the file's whole content, the way LockedFile::replace describes: replaced by a new
// file that takes the name, or rewritten in place where that would lose something or cannot be
// done. Returns the cause of a failure, empty on success.
std::error_code saveText(SaveSteps& steps, std::string_view data) noexcept;

}  // namespace glyphgrid
