#include "workbook/atomic_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include "workbook/model.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dalmiro::wb {
namespace fs = std::filesystem;

std::string save_failure(const fs::path& target, const std::string& reason) {
    return "No se pudo guardar el libro " + target.filename().string() + ": " + reason;
}

namespace {

std::string random_suffix(std::mt19937_64& rng) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string s(6, 'x');
    for (char& c : s) c = alphabet[pick(rng)];
    return s;
}

// Creates the file only if nothing exists under that name ("x" mode).
bool create_exclusive(const fs::path& p, int& error) {
    std::FILE* f = std::fopen(p.string().c_str(), "wbx");
    if (!f) {
        error = errno;
        return false;
    }
    std::fclose(f);
    return true;
}

void flush_to_disk([[maybe_unused]] const fs::path& p) {
#ifndef _WIN32
    int fd = ::open(p.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

}  // namespace

AtomicReplace::AtomicReplace(fs::path target) : target_(std::move(target)) {
    std::random_device seed;
    std::mt19937_64 rng((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = target_;
        candidate += ".tmp" + random_suffix(rng);
        if (create_exclusive(candidate, error)) {
            temp_ = std::move(candidate);
            return;
        }
        if (error != EEXIST) break;
    }
    throw WorkbookError(save_failure(target_, "no se pudo crear un archivo temporal en la carpeta (" +
                                                  std::string(std::strerror(error)) + ")"));
}

AtomicReplace::~AtomicReplace() {
    if (committed_ || temp_.empty()) return;
    std::error_code ignored;
    fs::remove(temp_, ignored);
}

void AtomicReplace::commit() {
    flush_to_disk(temp_);
    std::error_code ec;
    if (fs::is_directory(target_, ec)) throw WorkbookError(save_failure(target_, "existe una carpeta con ese nombre"));
    fs::rename(temp_, target_, ec);
    if (ec) throw WorkbookError(save_failure(target_, ec.message()));
    committed_ = true;
}

}  // namespace dalmiro::wb
