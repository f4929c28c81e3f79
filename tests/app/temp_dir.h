// A fresh directory under the system's temporary directory, removed with its content.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace glyphgrid::testing {

// Gives a test a directory of its own, named from the process id and a counter, so that programs
// running side by side and objects within one program get different names. The object owns the
// directory and its content for its lifetime.
class TempDir {
  public:
    TempDir() {
        static int count = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("glyphgrid-app-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        // Content left by an earlier process with the same id would otherwise show up in the new
        // directory.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would remove the directory while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The unnamed stream closes at the end of the statement, so the bytes are written out before
    // the caller reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace glyphgrid::testing
