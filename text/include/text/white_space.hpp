#pragma once
// The two kinds of white space the program tells apart:
//
// - Unicode's White_Space property: what the identity search of a page
//   collapses into single blanks.
// - White_Space and the information separators U+001C to U+001F, which is
//   what Python's str.isspace() and str.strip() take for space: the words of
//   a table cell are split at it, and cell texts and amounts are stripped of
//   it.

#include <string_view>

namespace dalmiro::text {

// Unicode's White_Space property (as ICU knows it).
bool is_white_space(char32_t c);

// White_Space, or one of the information separators U+001C to U+001F.
bool is_white_space_or_separator(char32_t c);

// Non-empty UTF-8 text made only of white space or separators. A malformed
// byte counts as text.
bool is_all_white_space_or_separators(std::string_view utf8);

// `utf8` without the white space and separators at either end.
std::string_view strip_white_space_and_separators(std::string_view utf8);

}  // namespace dalmiro::text
