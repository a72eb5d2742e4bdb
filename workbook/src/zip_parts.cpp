// The parts of a zip package (see zip_parts.hpp).
#include "zip_parts.hpp"

#include "xlsx_parts.hpp"

#include <vector>

namespace dalmiro::workbook {

namespace {

// zlib's default level, the one libxlsxwriter compresses its parts with;
// libzip's own default, the highest, costs more time than it saves bytes.
constexpr zip_uint32_t kDeflateLevel = 6;

}  // namespace

// Locates the entry, checks its recorded size, then reads it in pieces. Only a missing name gives
// nullopt; once the entry is found, every failure throws.
std::optional<std::string> read_part(zip_t* zip, const std::string& name) {
    const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    if (index < 0) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        throw UnreadablePart("no se puede leer " + name);
    // The size recorded in the package is checked first, the bytes read as
    // well: a damaged entry may hold more than it says.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > max_part_size) throw UnreadablePart(name + " es demasiado grande");
    // Closes the entry on every way out, including the throws inside the loop.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0),
                                                           zip_fclose);
    if (!file) throw UnreadablePart("no se puede leer " + name + ": " + zip_strerror(zip));
    std::string bytes;
    // Reserves only after the limit check above, so the recorded size cannot ask for more than
    // max_part_size.
    if (st.valid & ZIP_STAT_SIZE) bytes.reserve(static_cast<std::size_t>(st.size));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) throw UnreadablePart("no se puede leer " + name + ": " + zip_file_strerror(file.get()));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after every piece, so at most one buffer (64 KiB) beyond the limit is held
        // before the part is refused.
        if (bytes.size() > max_part_size) throw UnreadablePart(name + " es demasiado grande");
    }
    return bytes;
}

ZipArchive open_package(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // A failed open leaves the source with us. The reason is dropped: the caller sees only a null
    // archive.
    if (source && !zip) zip_source_free(source);
    zip_error_fini(&error);
    return ZipArchive(zip);
}

// The source starts with one reference and zip_source_keep() adds a second: the archive owns one
// after a successful open, buffer_ the other. If the open fails, both are released here, because
// the destructor does not run for a constructor that throws.
PackageChange::PackageChange(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    buffer_ = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (buffer_) {
        zip_source_keep(buffer_);  // the archive takes a reference of its own
        zip_ = zip_open_from_source(buffer_, 0, &error);
        if (!zip_) zip_source_free(buffer_);  // the archive's reference, when it did not take it
    }
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!zip_) {
        if (buffer_) zip_source_free(buffer_);
        throw PackageChangeError(reason);
    }
}

// zip_ is null after a successful finish(). Otherwise the pending changes are dropped, which also
// releases the archive's reference; ours goes last.
PackageChange::~PackageChange() {
    if (zip_) zip_discard(zip_);
    zip_source_free(buffer_);
}

// Reads the error from the archive, so zip_ must still be open.
void PackageChange::fail() const { throw PackageChangeError(zip_strerror(zip_)); }

// Takes over `source` in every case: the archive owns it on success and it is freed here on
// failure, so callers must not free it. A null source means that creating it failed, and the
// archive holds the reason.
void PackageChange::put(const std::string& name, zip_source_t* source) {
    if (!source) fail();
    if (zip_file_add(zip_, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        fail();
    }
}

void PackageChange::store(const std::string& name, const std::string& bytes) {
    // The bytes are referenced, not copied, and are read only when finish() closes the archive.
    put(name, zip_source_buffer(zip_, bytes.data(), bytes.size(), 0));
    // put() returns no index, so the entry is looked up again by name; this finds replaced and
    // newly added entries alike.
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
    if (index < 0 || zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) fail();
}

void PackageChange::deflate(const std::string& name, const std::string& bytes) {
    put(name, zip_source_buffer(zip_, bytes.data(), bytes.size(), 0));
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
    if (index < 0 ||
        zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) != 0)
        fail();
}

void PackageChange::copy(const std::string& name, zip_t* from, const std::string& from_name) {
    const zip_int64_t index = zip_name_locate(from, from_name.c_str(), 0);
    if (index < 0) throw PackageChangeError(from_name + " no está en el paquete escrito por libxlsxwriter");
    // Start 0 and length -1 select the whole entry.
    put(name, zip_source_zip(zip_, from, static_cast<zip_uint64_t>(index), 0, 0, -1));
}

// Closing writes the new package into buffer_, which our own reference keeps alive to be read
// back. Call it once, after all changes: afterwards zip_ is null and nothing can be added. If
// closing fails, zip_ stays set, so fail() can read the error and the destructor can discard the
// archive.
std::string PackageChange::finish() {
    if (zip_close(zip_) != 0) fail();
    zip_ = nullptr;  // closed and freed by zip_close
    if (zip_source_open(buffer_) != 0) throw PackageChangeError(zip_error_strerror(zip_source_error(buffer_)));
    // Only closes the source for reading; the reference itself is left for the destructor.
    std::unique_ptr<zip_source_t, int (*)(zip_source_t*)> opened(buffer_, zip_source_close);
    std::string package;
    zip_stat_t st;
    // The size merely saves reallocations; without it the loop still reads to the end.
    if (zip_source_stat(buffer_, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        package.reserve(static_cast<std::size_t>(st.size));
    std::vector<char> piece(1 << 16);
    for (;;) {
        const zip_int64_t n = zip_source_read(buffer_, piece.data(), piece.size());
        if (n < 0) throw PackageChangeError(zip_error_strerror(zip_source_error(buffer_)));
        if (n == 0) break;
        package.append(piece.data(), static_cast<std::size_t>(n));
    }
    return package;
}

}  // namespace dalmiro::workbook
