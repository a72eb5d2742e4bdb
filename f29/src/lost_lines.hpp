#pragma once
// The guard against a silent loss: the code lines a page's text shows that
// no table of the page gave.
//
// A header is a text line holding the words "Código", "Glosa" and "Valor"
// (exactly so; the i-th of each make one triple, left to right). A code line
// is a text line of a list made of a code (one to four digits, a capital
// letter after them allowed), a glosa (any words, or none) and an amount
// (digits with "." and "," between them, a sign allowed), in its header's
// column order:
// - under a header that a table recognises (its cells hold the three labels
//   of one of the table's groups), only the lines inside that table below
//   the header, each word taken to the group's column its centre falls in:
//   exactly one word, a code, in the Código column and exactly one, an
//   amount, in the Valor column. A header drawn as a table of its own thus
//   has none, and a row whose Glosa and Valor share one cell holding the
//   amount left of the Valor column is none;
// - under a header no table recognises, every line below it within its band
//   (from its first label, three points to the left, to the next triple's
//   band; the first and the last triple reach the page's edges), its words
//   in the band left to right: one code and one amount where the header has
//   Código and Valor, the glosa's words where it has Glosa. The lines count
//   from the header down to the first line holding words in the band that is
//   no code line, or is a header.
// A line of the payment block is one too: at least one word of a label, a
// code of the block, an amount and a sign, as the line's last words.
//
// A code line is given when a group or the payment block of the page read a
// row, before its admission test, whose code is the line's code and whose
// value is the line's amount, each row giving at most one line.

#include "code_lists.hpp"
#include "f29/read_failure.hpp"
#include "text_lines.hpp"

#include <vector>

namespace dalmiro::f29 {

// The lost lines of one page (numbered from 1), top to bottom.
std::vector<LostLine> lost_lines(const std::vector<TextLine>& lines, const PageLists& lists, int page);

// Whether any line of the page is a header.
bool holds_header(const std::vector<TextLine>& lines);

// Whether a word is a code, or an amount, as a code line holds them.
bool is_code(std::string_view word);
bool is_amount(std::string_view word);

}  // namespace dalmiro::f29
