#pragma once
// The text lines of a page as its reader sees them, built from the characters
// the page's objects already hold (no second interpretation of the page):
// upright characters whose vertical centres lie close together, left to
// right, cut into words at white space and at gaps.

#include "table_finder.hpp"

#include <limits>
#include <string>
#include <vector>

namespace dalmiro::f29 {

struct Word {
    std::string text;
    Box box;
};

struct TextLine {
    Box box;  // the union of its characters' boxes
    std::vector<const Char*> chars;  // left to right, white space included
    std::vector<bool> blank;  // for each character, whether it is white space
    std::vector<Word> words;  // of the whole line, as words_of cuts them
    std::string text;  // its words joined by one space
};

// The lines of the upright characters lying wholly inside `page`, top to
// bottom. The characters stay owned by `objects`.
std::vector<TextLine> text_lines(const PageObjects& objects, const Box& page);

inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The words of a line made of its characters whose horizontal centre lies in
// [x0, x1): a word ends at white space and at a gap wider than a fifth of the
// font size. (TextLine::words holds the whole line's.)
std::vector<Word> words_of(const TextLine& line, double x0, double x1);

// The line's words joined by one space.
inline const std::string& line_text(const TextLine& line) { return line.text; }

// The centre of a box.
double centre_x(const Box& b);
double centre_y(const Box& b);

}  // namespace dalmiro::f29
