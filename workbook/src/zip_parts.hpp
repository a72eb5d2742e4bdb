#pragma once
// The parts of a zip package, with libzip: reading them (what load() and the
// sheet-at-a-time writer share) and changing a package held in memory.
// Internal to the workbook library.

#include <zip.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace dalmiro::workbook {

struct ZipDiscard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
// An archive closed without writing anything back.
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

// A part that is there but cannot be read whole: damaged, or larger than
// max_part_size. what() says why, naming the part.
struct UnreadablePart : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of the part `name`; nothing when the package has no such part.
// Throws UnreadablePart.
std::optional<std::string> read_part(zip_t* zip, const std::string& name);

// The package in `bytes`, read-only; `bytes` must outlive it. Nothing when
// they are no zip archive.
ZipArchive open_package(const std::string& bytes);

// libzip's words for why changing a package failed.
struct PackageChangeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A package held in memory, opened for changes. Closing it writes the
// changed package into memory, copying every entry that was not changed as
// it is stored (compressed data and all), so the cost follows the package's
// size, not the work of compressing it again.
class PackageChange {
public:
    // `bytes` must outlive this object. Throws PackageChangeError.
    explicit PackageChange(const std::string& bytes);
    ~PackageChange();
    PackageChange(const PackageChange&) = delete;
    PackageChange& operator=(const PackageChange&) = delete;

    // The entry `name` (added when missing) holds `bytes`, stored without
    // compression: the parts that list the sheets grow with every sheet and
    // are written at every save, and storing them costs a few bytes per sheet
    // instead of compressing all of them each time. `bytes` must outlive
    // finish().
    void store(const std::string& name, const std::string& bytes);

    // As store, compressed as libxlsxwriter compresses its parts.
    void deflate(const std::string& name, const std::string& bytes);

    // The entry `name` (added when missing) holds the entry `from_name` of
    // `from`, copied as stored. `from` must stay open until finish().
    void copy(const std::string& name, zip_t* from, const std::string& from_name);

    // The changed package.
    std::string finish();

private:
    void put(const std::string& name, zip_source_t* source);
    [[noreturn]] void fail() const;

    zip_source_t* buffer_ = nullptr;  // our reference: the changed package is read from it after closing
    zip_t* zip_ = nullptr;
};

}  // namespace dalmiro::workbook
