#pragma once
// What the XLSX reader and writer share: the limits of the file format, the
// built-in number formats, how a styles part reads as the model's styles, and
// how a cell text is carried in the file. Internal to the workbook library.

#include "workbook/model.hpp"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::workbook {

constexpr int max_rows = 1048576;
constexpr int max_cols = 16384;
// A part of the package larger than this is refused (a limit against
// hostile files).
constexpr std::uint64_t max_part_size = 64u * 1024u * 1024u;

// "B3" for row 2, column 1.
std::string cell_name(int row, int col);

// Elements may carry a prefix ("x:row"); the reader works with local names.
void strip_namespaces(pugi::xml_node root);

// ---- Styles ----

// The format string of a built-in number format that the model names; ""
// (General) for every other id.
std::string builtin_format(int id);

// The id of a built-in number format, or -1 when `format` is none of those
// builtin_format() names.
int builtin_num_format(std::string_view format);

// The style of every cell format (<cellXfs><xf>) of a styles part whose
// element names carry no prefix (after strip_namespaces()): the index of a
// format is what a cell's s="" attribute names.
std::vector<Style> read_cell_formats(pugi::xml_node style_sheet);

// ---- Texts ----

// The file format reads "_xHHHH_" inside a text as an escaped character
// ("_x005F_" for "_" itself): a text that really holds such a sequence gets
// its underscore escaped.
std::string escape_for_xlsx(const std::string& s);

// The text a cell holds, with every "_xHHHH_" turned back into its character.
std::string decode_escapes(const std::string& s);

}  // namespace dalmiro::workbook
