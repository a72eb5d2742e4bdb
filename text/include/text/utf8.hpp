#pragma once
// UTF-8 text as the program handles it: one code point at a time, whether it
// is well formed, and the control characters an XLSX file cannot carry.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dalmiro::text {

// The code point that starts at byte `i` of `utf8`, with `i` moved past it.
// A malformed sequence (a stray or missing continuation byte, an overlong
// form, a surrogate, a value beyond U+10FFFF) gives nothing and moves `i` on
// by one byte.
std::optional<char32_t> next_code_point(std::string_view utf8, std::size_t& i);

// Well-formed UTF-8 from end to end.
bool is_valid_utf8(std::string_view utf8);

// The code points of well-formed text: the bytes that begin one.
std::size_t code_point_count(std::string_view utf8);

// Appends the UTF-8 bytes of `c` (a code point up to U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// U+0000 to U+001F: a sheet name may hold none of them.
constexpr bool is_c0_control(char32_t c) { return c < 0x20; }

// The C0 controls XML 1.0 cannot carry: all but tab, line feed and carriage
// return.
constexpr bool is_control_outside_xml(char32_t c) { return is_c0_control(c) && c != '\t' && c != '\n' && c != '\r'; }

// Whether `utf8` holds one of those (each is a single byte, whatever else the
// text holds).
bool has_control_outside_xml(std::string_view utf8);

}  // namespace dalmiro::text
