#include "text/white_space.hpp"

#include "text/utf8.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstddef>
#include <optional>

namespace dalmiro::text {
namespace {

// A malformed byte (no code point) is never space.
bool counts_as_space(std::optional<char32_t> c) { return c && is_white_space_or_separator(*c); }

}  // namespace

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_white_space_or_separator(char32_t c) { return is_white_space(c) || (c >= 0x1C && c <= 0x1F); }

bool is_all_white_space_or_separators(std::string_view utf8) {
    if (utf8.empty()) return false;
    for (std::size_t i = 0; i < utf8.size();)
        if (!counts_as_space(next_code_point(utf8, i))) return false;
    return true;
}

std::string_view strip_white_space_and_separators(std::string_view utf8) {
    std::size_t first = utf8.size();  // where the first code point that stays begins
    std::size_t end = 0;  // where the last one ends
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t at = i;
        if (!counts_as_space(next_code_point(utf8, i))) {
            first = std::min(first, at);
            end = i;
        }
    }
    if (first >= end) return {};
    return utf8.substr(first, end - first);
}

}  // namespace dalmiro::text
