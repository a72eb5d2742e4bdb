#pragma once
// The steps behind extract_right_section_data / extract_left_section_data,
// exposed so that the header and admission rules can be tested on hand-made
// tables.

#include <string>
#include <vector>

#include "f29/code_row.hpp"
#include "page_objects.hpp"
#include "f29/page_tables.hpp"
#include "f29/table_finder.hpp"

namespace dalmiro {

enum class Half { left, right };

// Code rows of one table: the rows below its first "Código"/"Glosa"/"Valor"
// row that pass the half's admission test.
RowList code_rows_of_table(const tables::Table& table, Half half);

// Code rows of the tables in one half of every page of the PDF.
RowList extract_section_data(const std::string& path, Half half);

// Both halves from one reading of the PDF: the same rows as the two separate
// readers give, for half the work.
Sections extract_both_sections(const std::string& path);

// Appends the rows of one page's right half and of its left half.
void append_page_sections(const tables::PageContent& page, Sections& sections);

}  // namespace dalmiro
