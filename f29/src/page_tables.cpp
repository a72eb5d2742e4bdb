/*
 * Turns a PDF path into ruling-line tables, one list per page in page order, empty where none is
 * found.
 */
#include "f29/page_tables.hpp"

#include "page_objects.hpp"
#include "table_finder.hpp"

namespace dalmiro::f29 {

std::vector<std::vector<Table>> extract_page_tables(const std::string& path) {
    std::vector<std::vector<Table>> pages;
    for (const PageContent& page : read_page_objects(path)) pages.push_back(find_tables(page.objects));
    return pages;
}

}  // namespace dalmiro::f29
