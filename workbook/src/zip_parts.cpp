#include "zip_parts.hpp"

#include "xlsx_parts.hpp"

namespace dalmiro::workbook {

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
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0),
                                                           zip_fclose);
    if (!file) throw UnreadablePart("no se puede leer " + name + ": " + zip_strerror(zip));
    std::string bytes;
    if (st.valid & ZIP_STAT_SIZE) bytes.reserve(static_cast<std::size_t>(st.size));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) throw UnreadablePart("no se puede leer " + name + ": " + zip_file_strerror(file.get()));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > max_part_size) throw UnreadablePart(name + " es demasiado grande");
    }
    return bytes;
}

}  // namespace dalmiro::workbook
