/*
 * Gives each tag and process one temporary file; every write replaces its whole contents, and
 * destruction deletes it.
 */
#include "fuzz_support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace dalmiro::fuzz {

InputFile::InputFile(const std::string& tag, const std::string& extension)
    : path_(std::filesystem::temp_directory_path() /
            ("dalmiro-" + tag + "-" + std::to_string(::getpid()) + extension)) {}

InputFile::~InputFile() {
    // With an error_code, remove reports a failure, such as a missing permission, instead of
    // throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void InputFile::write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    // Without the file there is nothing to test: stop loudly, not silently.
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(path_.c_str());
        std::abort();
    }
}

}  // namespace dalmiro::fuzz
