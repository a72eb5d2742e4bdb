#pragma once
// The steps behind the code rows of read_declaration, exposed so that the header and admission rules can be tested on hand-made
// tables.

#include "f29/code_row.hpp"
#include "f29/page_tables.hpp"
#include "page_objects.hpp"
#include "table_finder.hpp"

#include <string>
#include <vector>

namespace dalmiro::f29 {

enum class Half { left, right };

// Code rows of one table: the rows below its first "Código"/"Glosa"/"Valor"
// row that pass the half's admission test.
RowList code_rows_of_table(const Table& table, Half half);

// Appends the rows of one page's right half and of its left half.
void append_page_sections(const PageContent& page, Sections& sections);

}  // namespace dalmiro::f29
