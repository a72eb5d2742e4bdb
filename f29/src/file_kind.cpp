/*
 * Works out why a file cannot be read as a PDF. refusal_before_opening judges it by its file
 * status and a trial opening, while kind_by_content looks at its first 64 KiB for a PDF marker or
 * the text of an error page. names_encryption scans the whole file in blocks instead.
 */
#include "file_kind.hpp"

#include "text/utf8_path.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace dalmiro::f29 {
namespace {

// Must keep the form comparable_text produces, lower case with single spaces, or the search in
// is_error_page could not match.
constexpr std::string_view kSiiErrorPage = "ha ocurrido un error al generar documento pdf";

// The system's refusal to open a regular file, by its errno.
Refusal refusal_of_errno(int error) {
    const std::string words = std::generic_category().message(error);
    if (error == EACCES || error == EPERM) return {ReadFailureKind::no_permission, words};
    return {ReadFailureKind::not_pdf, words};
}

}  // namespace

std::optional<Refusal> refusal_before_opening(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = text::path_from_utf8(path);
    const auto status = fs::status(file, ec);
    switch (status.type()) {
        case fs::file_type::not_found: return Refusal{ReadFailureKind::missing, {}};
        case fs::file_type::directory: return Refusal{ReadFailureKind::folder, {}};
        case fs::file_type::fifo: return Refusal{ReadFailureKind::not_regular, {}};
        case fs::file_type::regular:
            // A size that cannot be read is not taken for zero; the trial opening below then
            // decides.
            if (fs::file_size(file, ec) == 0 && !ec) return Refusal{ReadFailureKind::empty_file, {}};
            break;
        case fs::file_type::none:  // the status cannot be read: opening says why
        case fs::file_type::unknown: break;
        default: return Refusal{ReadFailureKind::not_regular, {}};
    }
    // Cleared so that a failed opening is not explained by an error left from an earlier call.
    errno = 0;
    std::FILE* opened = text::open_file(file, "rb");
    if (!opened) return refusal_of_errno(errno);
    // The opening was only a test, so the caller has to open the file again.
    std::fclose(opened);
    return std::nullopt;
}

std::string file_start(const std::string& path, std::size_t bytes) {
    std::ifstream in(text::path_from_utf8(path), std::ios::binary);
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    // Cut to what was really read: a 10-byte file gives 10 bytes, and one that cannot be opened
    // gives an empty string.
    out.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return out;
}

// The whole marker must lie in the first 1024 bytes, so offset 1019 is the last at which it
// counts.
bool starts_as_pdf(std::string_view start) { return start.substr(0, 1024).find("%PDF-") != std::string_view::npos; }

std::string comparable_text(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            // A blank is only remembered here and written before the next character, so leading
            // and trailing ones vanish: "  Ha \n OCURRIDO " becomes "ha ocurrido". Bytes outside
            // A-Z are copied as they are, which leaves UTF-8 accents intact.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

bool is_error_page(std::string_view text) { return comparable_text(text).find(kSiiErrorPage) != std::string::npos; }

ReadFailureKind kind_by_content(const std::string& path) {
    const std::string start = file_start(path, 64 * 1024);
    // The PDF marker is tested first, so a file that has it is unreadable even if the error text
    // also appears.
    if (starts_as_pdf(start)) return ReadFailureKind::unreadable;
    return is_error_page(start) ? ReadFailureKind::download_error_page : ReadFailureKind::not_pdf;
}

bool names_encryption(const std::string& path) {
    std::ifstream in(text::path_from_utf8(path), std::ios::binary);
    constexpr std::string_view kEncrypt = "/Encrypt";
    std::string window;
    char buffer[64 * 1024];
    // The last block is usually short and makes read fail, so gcount lets it through; the read
    // after it gets nothing and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // Keeps the tail of the previous block, so a name split between two
        // blocks is found.
        window.erase(0, window.size() > kEncrypt.size() ? window.size() - kEncrypt.size() : 0);
        window.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (window.find(kEncrypt) != std::string::npos) return true;
    }
    return false;
}

}  // namespace dalmiro::f29
