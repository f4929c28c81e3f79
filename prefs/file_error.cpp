#include "prefs/file_error.h"

#include <deque>
#include <mutex>
#include <string>

namespace glyphgrid {
namespace {

class FileErrorCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int code) const override {
        switch (static_cast<FileError>(code)) {
            case FileError::lockHeld:
                return "another program holds the file's lock";
            case FileError::notRegularFile:
                return "not a regular file";
        }
        return "error " + std::to_string(code);
    }
    std::error_condition default_error_condition(int code) const noexcept override {
        switch (static_cast<FileError>(code)) {
            case FileError::lockHeld:
                return std::errc::resource_unavailable_try_again;
            case FileError::notRegularFile:
                return std::errc::invalid_argument;
        }
        return {code, *this};
    }
};

const FileErrorCategory& fileErrorCategory() noexcept {
    static const FileErrorCategory category;
    return category;
}

// An error code holds a number, not a text, so the refused links are kept here for the life of
// the process and the code is a link's place among them, from 1. A program refuses a link once
// or twice per run: the list stays short.
class RefusedLinkCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "refused link"; }
    std::string message(int code) const override {
        std::string link = "?";
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (code >= 1 && static_cast<std::size_t>(code) <= links_.size()) {
                link = links_[static_cast<std::size_t>(code) - 1];
            }
        }
        return "the symbolic link " + link +
               " belongs to another user, in a folder others can write; it is not followed";
    }
    std::error_condition default_error_condition(int) const noexcept override {
        return std::errc::permission_denied;
    }
    // The code for link; 0 (no error) only when out of memory, which the caller replaces.
    int codeFor(std::string_view link) noexcept {
        try {
            std::lock_guard<std::mutex> guard(mutex_);
            for (std::size_t at = 0; at < links_.size(); ++at) {
                if (links_[at] == link) {
                    return static_cast<int>(at + 1);
                }
            }
            links_.emplace_back(link);
            return static_cast<int>(links_.size());
        } catch (...) {
            return 0;
        }
    }

  private:
    mutable std::mutex mutex_;
    std::deque<std::string> links_;
};

RefusedLinkCategory& refusedLinkCategory() noexcept {
    static RefusedLinkCategory category;
    return category;
}

}  // namespace

std::error_code fileError(FileError cause) noexcept {
    return {static_cast<int>(cause), fileErrorCategory()};
}

std::error_code refusedLinkError(std::string_view link) noexcept {
    const int code = refusedLinkCategory().codeFor(link);
    return code != 0 ? std::error_code(code, refusedLinkCategory())
                     : std::make_error_code(std::errc::permission_denied);
}

bool isFileError(const std::error_code& error) noexcept {
    return error.category() == fileErrorCategory() || error.category() == refusedLinkCategory();
}

}  // namespace glyphgrid
