#include "files.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace dalmiro::testing {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::filesystem::path make_temp_dir(std::string_view prefix) {
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto dir = std::filesystem::temp_directory_path() /
                   (std::string(prefix) + "-" + std::to_string(gen() % 1000000000ULL));
        if (std::filesystem::create_directory(dir)) return dir;
    }
    throw std::runtime_error("cannot create a temporary directory");
}

}  // namespace dalmiro::testing
