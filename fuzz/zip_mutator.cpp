// A libFuzzer custom mutator for XLSX inputs. Plain byte mutations of a zip
// package almost never reach the XML inside (deflated data, checksums), so
// most of the time one member is taken out, mutated as plain bytes and put
// back, stored uncompressed; now and then the package bytes themselves are
// mutated, to exercise the zip layer.
#include "fuzz_support.hpp"

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// The whole contents of a member, or false.
bool read_member(zip_t* zip, zip_uint64_t index, std::vector<std::uint8_t>& out) {
    zip_stat_t st;
    if (zip_stat_index(zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > (1u << 20)) return false;
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) return false;
    out.resize(static_cast<std::size_t>(st.size));
    const zip_int64_t n = zip_fread(file, out.data(), st.size);
    zip_fclose(file);
    return n == static_cast<zip_int64_t>(st.size);
}

// Mutates one member of the package in `data`; false when it is no package
// or the mutated package does not fit. The package is rewritten through a
// file of this process.
bool mutate_member(std::uint8_t* data, std::size_t& size, std::size_t max_size, std::mt19937& rng) {
    static const dalmiro::fuzz::InputFile package("mutator", ".zip");
    package.write(data, size);
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> zip(zip_open(package.path().c_str(), 0, &error));
    if (!zip) return false;
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    if (entries <= 0) return false;
    const auto index = static_cast<zip_uint64_t>(std::uniform_int_distribution<zip_int64_t>(0, entries - 1)(rng));

    std::vector<std::uint8_t> member;
    if (!read_member(zip.get(), index, member)) return false;
    const std::size_t used = member.size();
    member.resize(used + 256 + used / 4);
    member.resize(LLVMFuzzerMutate(member.data(), used, member.size()));

    // The buffer is handed to libzip, which frees it.
    void* copy = std::malloc(member.empty() ? 1 : member.size());
    if (!copy) return false;
    std::memcpy(copy, member.data(), member.size());
    zip_source_t* replacement = zip_source_buffer(zip.get(), copy, member.size(), 1);
    if (!replacement) {
        std::free(copy);
        return false;
    }
    if (zip_file_replace(zip.get(), index, replacement, 0) != 0) {
        zip_source_free(replacement);
        return false;
    }
    zip_set_file_compression(zip.get(), index, ZIP_CM_STORE, 0);
    if (zip_close(zip.get()) != 0) return false;
    zip.release();  // closed

    std::FILE* f = std::fopen(package.path().c_str(), "rb");
    if (!f) return false;
    std::vector<std::uint8_t> rewritten(max_size);
    const std::size_t n = std::fread(rewritten.data(), 1, max_size, f);
    const bool whole = std::fgetc(f) == EOF;
    std::fclose(f);
    if (!whole) return false;  // too large: the caller mutates the original bytes instead
    std::memcpy(data, rewritten.data(), n);
    size = n;
    return true;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    std::mt19937 rng(seed);
    if (rng() % 8 != 0 && mutate_member(data, size, max_size, rng)) return size;
    return LLVMFuzzerMutate(data, size, max_size);
}
