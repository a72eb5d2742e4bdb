// dalmiro-cli tables FILE.pdf: every ruled table of every page, found on the
// whole page with the rules of the code lists, from every object of the page.
// How a new layout of the form, or a PDF from a new writer, gets diagnosed.

#include "cli/commands.hpp"
#include "f29/page_tables.hpp"
#include "run/failure.hpp"
#include "run/messages.hpp"
#include "text/utf8_path.hpp"

#include <stdexcept>

namespace dalmiro::cli {

// One array per page, per table and per row; an entry is null for no cell,
// else the cell's text. A PDF that cannot be read fails with its reason.
JsonDocument page_tables_pdf(const std::string& pdf) {
    std::vector<std::vector<f29::Table>> found;
    try {
        found = f29::extract_page_tables(pdf);
    } catch (const f29::PdfError& e) {
        throw std::runtime_error(
            run::file_failure_text(run::reading_failure(run::Source{text::utf8_file_name(pdf)}, e.failure)));
    }
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (const std::vector<f29::Table>& page : found) {
        nlohmann::ordered_json page_json = nlohmann::ordered_json::array();
        for (const f29::Table& table : page) {
            nlohmann::ordered_json table_json = nlohmann::ordered_json::array();
            for (const f29::Row& row : table) {
                nlohmann::ordered_json row_json = nlohmann::ordered_json::array();
                for (const f29::Entry& entry : row)
                    row_json.push_back(entry ? nlohmann::ordered_json(*entry) : nlohmann::ordered_json(nullptr));
                table_json.push_back(std::move(row_json));
            }
            page_json.push_back(std::move(table_json));
        }
        pages.push_back(std::move(page_json));
    }
    return pages;
}

}  // namespace dalmiro::cli
