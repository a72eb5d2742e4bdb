#pragma once
// The readers under test take a file name: each fuzz input is written to one
// temporary file per process, removed again when the process ends.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace dalmiro::fuzz {

class InputFile {
public:
    // <temp dir>/dalmiro-<tag>-<pid><extension>
    InputFile(const std::string& tag, const std::string& extension);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Replaces the file's contents with the input bytes.
    void write(const std::uint8_t* data, std::size_t size) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace dalmiro::fuzz
