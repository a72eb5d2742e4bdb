#pragma once
// Replacing a file in one step: write a uniquely named temporary file next to
// the target, then rename it over the target. Readers see either the old file
// or the new one, never a half-written one.

#include <filesystem>
#include <string>

namespace dalmiro::wb {

class AtomicReplace {
public:
    // Reserves "<target>.tmpXXXXXX" in the target's folder (the file is
    // created empty). Throws WorkbookError when no such file can be created.
    explicit AtomicReplace(std::filesystem::path target);
    ~AtomicReplace();  // removes the temporary file unless committed
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    const std::filesystem::path& temp_path() const { return temp_; }

    // Flushes the temporary file to disk and renames it over the target.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    bool committed_ = false;
};

// "No se pudo guardar el libro <name>: <reason>"
std::string save_failure(const std::filesystem::path& target, const std::string& reason);

}  // namespace dalmiro::wb
