/*
 * Decodes, checks, counts and encodes UTF-8 with bit operations on single bytes. Validation is
 * repeated decoding that stops at the first failure, while counting and the control search look at
 * bytes alone and decode nothing. No state is kept between calls: the caller's index carries the
 * position through a text.
 */
#include "text/utf8.hpp"

#include <algorithm>

namespace dalmiro::text {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// `i` must be below the size, since the lead byte is read unchecked.
std::optional<char32_t> next_code_point(std::string_view utf8, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    ++i;
    if (lead < 0x80) return lead;
    std::size_t extra = 0;
    char32_t c = 0;
    char32_t smallest = 0;  // below this the sequence is an overlong form
    // C0 and C1 are left out because they could only begin overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    // `i` is already past the lead and at most the size, so the subtraction cannot wrap.
    if (utf8.size() - i < extra) return std::nullopt;
    for (std::size_t k = 0; k < extra; ++k) {
        const auto byte = static_cast<unsigned char>(utf8[i + k]);
        if (!is_continuation(byte)) return std::nullopt;
        c = (c << 6) | (byte & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused; F4 90 80 80 gives 0x110000, beyond the
    // range.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    // Moved only on success, so after a failure the bytes that followed the lead are tried again
    // as leads.
    i += extra;
    return c;
}

bool is_valid_utf8(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();)
        if (!next_code_point(utf8, i)) return false;
    return true;
}

std::size_t code_point_count(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char byte) { return !is_continuation(static_cast<unsigned char>(byte)); }));
}

void append_utf8(std::string& out, char32_t c) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (c < 0x80) {
        out += byte(c);
    } else if (c < 0x800) {
        // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
        out += byte(0xC0 | (c >> 6));
        out += byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += byte(0xE0 | (c >> 12));
        out += byte(0x80 | ((c >> 6) & 0x3F));
        out += byte(0x80 | (c & 0x3F));
    } else {
        out += byte(0xF0 | (c >> 18));
        out += byte(0x80 | ((c >> 12) & 0x3F));
        out += byte(0x80 | ((c >> 6) & 0x3F));
        out += byte(0x80 | (c & 0x3F));
    }
}

bool has_control_outside_xml(std::string_view utf8) {
    return std::any_of(utf8.begin(), utf8.end(),
                       [](char byte) { return is_control_outside_xml(static_cast<unsigned char>(byte)); });
}

}  // namespace dalmiro::text
