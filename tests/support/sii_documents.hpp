#pragma once
// F29 pages laid out as the SII prints them, and Carpetas Tributarias holding
// them, for tests and the bench: the identity box, the taxpayer block, the two
// code lists (two tables or one grid, at any offset), the payment block and
// the type line; a Carpeta's cover, month headers, months without
// declaration, F29 and F22 pages and footers. Every page is A4.

#include "support/pdf_builder.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dalmiro::testing {

inline constexpr double kA4Width = 595.28;
inline constexpr double kA4Height = 841.89;

struct CodeLine {
    std::string codigo, glosa, valor;
};

struct SiiForm {
    std::string folio = "8301234566";
    std::string rut = "76.123.456-0";
    std::string periodo = "202509";
    std::vector<CodeLine> left, right;
    // Values of 91, 92, 93, 795 and 94 in that order; "" leaves one blank.
    std::vector<std::string> payment = {"258.510", "", "", "", ""};
    std::string tipo = "Primitiva";
    std::string corrige;  // the folio(s) under "Corrige a Folio(s)", as printed
    bool type_line = true;

    enum class Lists { two_tables, one_grid };
    Lists lists = Lists::two_tables;
    // Points the whole form is moved right (left when negative).
    double x_offset = 0;
    // Between the two lists' tables: the left one ends gap/2 left of the
    // page's middle (before the offset), the right one starts gap/2 right of
    // it; 0 makes them share a border.
    double gap = 3;

    // Faults that lose lines: the header cells of a list drawn without the
    // rules between them ("left" or "right"); rows (by code) whose rule
    // between Código and Glosa is missing.
    std::set<std::string> broken_header;
    std::set<std::string> code_merged_with_glosa;
};

// A form with the lines of a plain month (left: counts, base and rate; right:
// debits, credits and totals), its values made from `seed`.
SiiForm sample_form(const std::string& periodo, const std::string& folio, int seed = 1);

// Draws the form on the current page of `pdf` (A4), from `top` down.
// Returns the height it took.
double draw_sii_form(PdfBuilder& pdf, const SiiForm& form, double top = 20);

// One A4 page holding the form.
PdfBuilder sii_form_pdf(const SiiForm& form);

// One month of a Carpeta's F29 section: its header, then its form or the
// text that says there is none.
struct CarpetaMonth {
    std::string periodo;  // yyyymm
    std::optional<SiiForm> form;  // none: "No se registra declaración para este período…"
    // The month's header ends the page before its form (which then fills a
    // page alone, without a header).
    bool header_on_previous_page = false;
};

struct Carpeta {
    std::string emitter_rut = "76123456-0";
    std::string emitter_name = "COMERCIAL QUILLAY LIMITADA";
    int cover_pages = 1;
    std::vector<CarpetaMonth> months;  // newest first
    std::vector<int> f22_years;  // each gives two pages
    bool trailing_footer_page = false;
};

// The Carpeta's PDF. Pages: the cover (the F29 section starts on its last
// page), then per month its header and its form on a page of its own, or its
// no-declaration text on the current page; the F22s; every page footed
// "Pág. n / N".
PdfBuilder carpeta_pdf(const Carpeta& carpeta);

// A Carpeta of 32 pages and 21 declarations (24 months, three without
// declaration, one header at the end of the page before its form; three F22s
// and a last page with only its footer).
Carpeta long_carpeta();

// The page each month's form or no-declaration text lands on (1-based), in
// the order of carpeta.months, and the page count.
std::vector<int> carpeta_month_pages(const Carpeta& carpeta);
int carpeta_page_count(const Carpeta& carpeta);

}  // namespace dalmiro::testing
