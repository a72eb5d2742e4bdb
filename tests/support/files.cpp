/*
 * Moves whole files in and out as raw bytes, and ties a temporary folder to the life of a TempDir
 * object, which creates it on construction and deletes it on destruction.
 */
#include "files.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace dalmiro::testing {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that did not open yields no characters here, so the result is an empty string.
    out << in.rdbuf();
    return out.str();
}

namespace {

// A fresh empty folder named `prefix`-<random number> under the system's
// temporary folder.
std::filesystem::path make_temp_dir(std::string_view prefix) {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto dir = std::filesystem::temp_directory_path() /
                   (std::string(prefix) + "-" + std::to_string(gen() % 1000000000ULL));
        // False means that the folder already exists, so another number is tried instead of
        // sharing it.
        if (std::filesystem::create_directory(dir)) return dir;
    }
    throw std::runtime_error("cannot create a temporary directory");
}

}  // namespace

TempDir::TempDir(std::string_view prefix) : path_(make_temp_dir(prefix)) {}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without a filesystem_error, which would end the program
    // if it left a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::size_t TempDir::entries() const {
    // Counts direct entries only, not what subfolders hold.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator()));
}

}  // namespace dalmiro::testing
