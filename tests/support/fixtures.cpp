/*
 * Locates the shared sample folder and lists what is in it. One check, present(), decides both
 * whether fixtures_dir() throws and whether fixture_cases() gives its placeholder, so the two
 * cannot disagree about the same folder.
 */
#include "fixtures.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace dalmiro::testing {
namespace {

// Absolute as the program starts: on Windows (under Wine) the configured path
// has no drive, and tests move to folders on another one.
const std::filesystem::path kFixtures = std::filesystem::absolute(DALMIRO_FIXTURES_DIR);

// The error_code overloads turn a missing or unreadable folder into false, so fixture_cases() can
// return its placeholder instead of throwing.
bool present() {
    std::error_code ec;
    return std::filesystem::is_directory(kFixtures / "cases", ec) &&
           std::filesystem::is_directory(kFixtures / "expected", ec);
}

}  // namespace

const std::filesystem::path& fixtures_dir() {
    if (!present())
        throw std::runtime_error("The shared sample declarations are missing: no cases/ and expected/ in " +
                                 kFixtures.string() +
                                 ". They live beside the repository in ../shared/fixtures/f29; configure with "
                                 "-DDALMIRO_FIXTURES_DIR=FOLDER when they are elsewhere.");
    return kFixtures;
}

std::vector<std::string> fixture_cases() {
    if (!present()) return {"SharedSamplesMissing"};
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures / "cases"))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting keeps the case order the same between
    // machines.
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path real_layout_dir() { return fixtures_dir().parent_path() / "real_layout"; }

// The extension must match exactly, so "a.PDF" is left out. A missing `dir` makes the iterator
// throw.
std::vector<std::filesystem::path> pdfs_under(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> pdfs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
    std::sort(pdfs.begin(), pdfs.end());
    return pdfs;
}

}  // namespace dalmiro::testing
