#include "prefs/file_save.h"

#include <algorithm>
#include <new>
#include <string>

#include "prefs/locked_file.h"

namespace glyphgrid {
namespace {

// The most line ends a rewrite in place writes over an old tail.
constexpr std::uint64_t kMaxFill = 1 << 20;

std::error_code partlyWritten(const std::error_code& cause) noexcept {
    return {cause.value(), partlyWrittenCategory()};
}

// Why the way that replaces gives way to a rewrite in place.
enum class InPlaceReason {
    folderRefuses,         // the folder takes no new file
    attributesNotCarried,  // an owner, ACL or attribute could not be given to a new file
    nameRefusesRename,     // the name cannot be renamed over (a bind mount, a reader holding it)
};

// The end of the way that replaces: the cause of its failure (empty when saved), or the reason
// the save must go in place instead, with nothing changed yet.
struct Replaced {
    std::error_code error;
    std::optional<InPlaceReason> inPlace;
};

// Replaced: the data goes to a new file beside the old one, with its attributes, is flushed to
// disk and then takes the name. Readers and a crash see the old content or the new, never a mix.
// A failure before the rename leaves the old file exactly as it was and nothing beside it; after
// it, only the flush of the name can fail, and the new content is then in place but perhaps not
// on disk.
Replaced replaceByNewFile(SaveSteps& steps, const SaveSteps::OldFile& old,
                          std::string_view data) noexcept {
    bool folderRefuses = false;
    if (std::error_code error = steps.makeNewFile(folderRefuses)) {
        if (old.exists && folderRefuses) {
            return {{}, InPlaceReason::folderRefuses};
        }
        return {error, {}};
    }
    Replaced replaced;
    if (old.exists) {
        bool all = true;
        replaced.error = steps.carryAttributes(all);
        if (!replaced.error && !all) {
            replaced.inPlace = InPlaceReason::attributesNotCarried;
        }
    }
    const auto goesOn = [&] { return !replaced.error && !replaced.inPlace; };
    if (goesOn()) {
        replaced.error = steps.writeNewFile(data);
    }
    if (goesOn()) {
        replaced.error = steps.flushNewFile();
    }
    if (goesOn()) {
        bool refusedButWritable = false;
        replaced.error = steps.renameNewFile(refusedButWritable);
        if (replaced.error && refusedButWritable && old.exists) {
            replaced = {{}, InPlaceReason::nameRefusesRename};
        }
    }
    if (!goesOn()) {
        steps.discardNewFile();
        return replaced;
    }
    return {steps.adoptNewFile(), {}};
}

// Rewritten in place, where a new file cannot stand in for the old one: the old bytes are
// overwritten by one write of the new text, filled out with line ends to the old length (or to
// the file-size limit where that is lower), then the file is cut to the text and flushed. Room
// for a longer text is claimed first, so that a full disk fails before any byte changes, and a
// text beyond the file-size limit fails before too. A failure before the write leaves the old
// file as it was; one from the write on is of partlyWrittenCategory(). A crash during the write
// can leave the file mixed; one before the cut leaves the new lines and blank ones.
std::error_code rewriteInPlace(SaveSteps& steps, std::string_view data) noexcept {
    std::uint64_t old = 0;
    if (std::error_code error = steps.oldSize(old)) {
        return error;
    }
    const std::uint64_t size = data.size();
    std::uint64_t fillTo = old;
    if (const auto limit = steps.fileSizeLimit()) {
        if (size > *limit) {
            return steps.tooLarge();
        }
        fillTo = std::min(fillTo, *limit);
    }
    std::string filled;
    if (fillTo > size && fillTo - size <= kMaxFill) {
        try {
            filled.reserve(static_cast<std::size_t>(fillTo));
            filled.append(data);
            filled.append(static_cast<std::size_t>(fillTo - size), '\n');
            data = filled;
        } catch (const std::bad_alloc&) {
            // The text alone, then: a crash before the cut leaves the old tail behind it.
        }
    }
    if (size > old) {
        if (std::error_code error = steps.claimSpace(size)) {
            return error;
        }
    }
    std::size_t written = 0;
    if (std::error_code error = steps.writeOldFile(data, written)) {
        return written == 0 ? error : partlyWritten(error);
    }
    if (std::error_code error = steps.cutOldFile(size)) {
        return partlyWritten(error);
    }
    if (std::error_code error = steps.flushOldFile()) {
        return partlyWritten(error);
    }
    return {};
}

}  // namespace

// The way for the old file: in place where it has other hard links, which a rename would part
// from it; else a new file, unless that way turns out to lose something or cannot be taken.
std::error_code saveText(SaveSteps& steps, std::string_view data) noexcept {
    SaveSteps::OldFile old;
    if (std::error_code error = steps.examine(old)) {
        return error;
    }
    if (!(old.exists && old.otherLinks)) {
        const Replaced replaced = replaceByNewFile(steps, old, data);
        if (!replaced.inPlace) {
            return replaced.error;
        }
    }
    return rewriteInPlace(steps, data);
}

}  // namespace glyphgrid
