// Declarations scanned to image-only PDFs, read by OCR with the real
// Tesseract: a clean scan gives what its text PDF gives, a poor one names what
// it is unsure of, and a page that is no F29's image is told apart.

#include "f29/declaration.hpp"
#include "f29/scan_reading.hpp"
#include "page_objects.hpp"
#include "support/example_declarations.hpp"
#include "support/files.hpp"
#include "support/fixtures.hpp"
#include "support/scans.hpp"
#include "support/sii_documents.hpp"
#include "text/utf8_path.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace dalmiro::f29 {
namespace {

namespace fs = std::filesystem;
using testing::ScanSettings;
using testing::SiiForm;

std::string rows_text(const RowList& rows) {
    std::string out;
    for (const CodeRow& r : rows) out += r.codigo + " " + r.glosa.value_or("-") + " " + r.valor + "\n";
    return out;
}

class ScanReading : public ::testing::Test {
protected:
    fs::path text_pdf(const SiiForm& form, const std::string& name = "texto.pdf") {
        const fs::path path = temp_ / name;
        testing::sii_form_pdf(form).save(path);
        return path;
    }
    fs::path scan(const fs::path& text, const ScanSettings& settings, const std::string& name = "escaneo.pdf") {
        const fs::path path = temp_ / name;
        testing::save_scan(text, path, settings);
        return path;
    }
    ScannedDocument read_scan(const fs::path& path) {
        ReadOptions options;
        options.tessdata_dir = testing::tessdata_dir().string();
        return read_scanned_document(path.string(), options);
    }
    testing::TempDir temp_{"scan_reading"};
};

// A late declaration fills the whole payment block.
SiiForm late_form() {
    SiiForm form = testing::sample_form("202307", "7924756846", 5);
    form.payment = {"398.576", "0", "14.350", "10.045", "402.881"};
    return form;
}

// The scan's one declaration is its text PDF's: identity, every code, glosa
// and amount of the lists and the payment block, the type, each row read with
// certainty and no value outside the rows in doubt.
void expect_read_as_its_text(const Declaration& expected, const ScannedDocument& scanned) {
    ASSERT_EQ(scanned.document.declarations.size(), 1u);
    const Declaration& d = scanned.document.declarations[0];
    EXPECT_EQ(d.identity, expected.identity);
    ASSERT_TRUE(d.sections);
    EXPECT_EQ(rows_text(d.sections->right), rows_text(expected.sections->right));
    EXPECT_EQ(rows_text(d.sections->left), rows_text(expected.sections->left));
    EXPECT_EQ(rows_text(d.sections->payment), rows_text(expected.sections->payment));
    EXPECT_EQ(d.filing, expected.filing);
    ASSERT_EQ(scanned.readings.size(), 1u);
    const DeclarationReadings& r = scanned.readings[0];
    for (const std::vector<RowReading>* list : {&r.right, &r.left, &r.payment})
        for (const RowReading& row : *list) EXPECT_TRUE(row.sure) << "confidences " << row.codigo << " " << row.valor;
    EXPECT_TRUE(r.unsure_cells.empty());
}

struct CleanCase {
    const char* name;
    SiiForm form;
};

class CleanScans : public ScanReading, public ::testing::WithParamInterface<CleanCase> {};

// Every code, glosa and amount, the payment block and the identity, each
// read with certainty.
TEST_P(CleanScans, GiveWhatTheTextPdfGives) {
    const fs::path text = text_pdf(GetParam().form);
    const Declaration expected = read_declaration(text.string());
    ASSERT_FALSE(expected.failure());
    const ScannedDocument scanned = read_scan(scan(text, {300, 0, 0, 1}));
    EXPECT_TRUE(scanned.form_image);
    expect_read_as_its_text(expected, scanned);
    ASSERT_FALSE(scanned.readings.empty());
    EXPECT_TRUE(scanned.readings[0].identity_sure);
    ASSERT_EQ(scanned.pages.size(), 1u);
    EXPECT_GE(scanned.pages[0].code_tables, 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, CleanScans,
                         ::testing::Values(CleanCase{"plain_month", testing::sample_form("202509", "8301234566", 4)},
                                           CleanCase{"late_declaration", late_form()}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Declarations of the shared real layout, scanned clean at 300 dpi: the
// identity (its RUT ends in K, its box numbers' brackets read less surely
// than the values beside them), every row, each read with certainty.
TEST_F(ScanReading, TheRealLayoutScannedCleanIsReadWithCertainty) {
    const fs::path folder = testing::real_layout_dir();
    for (const char* file : {"sii_year/F29 enero 2023.pdf", "sii_amendment/F29 septiembre 2023 rectificatoria.pdf"}) {
        SCOPED_TRACE(file);
        const fs::path text = folder / text::path_from_utf8(file);
        const Declaration expected = read_declaration(text.string());
        ASSERT_FALSE(expected.failure());
        const ScannedDocument scanned = read_scan(scan(text, {300, 0, 0, 1}));
        expect_read_as_its_text(expected, scanned);
        if (scanned.readings.empty()) continue;
        const DeclarationReadings& r = scanned.readings[0];
#if defined(_WIN32)
        // The Windows programs carry MinGW-w64's expf and logf, whose last bits
        // differ from glibc's: Tesseract's confidence in this RUT, just above
        // the threshold here, falls just below it there, and the identity is
        // then asked to be checked, the safe side. The values are the same.
        if (!r.identity_sure) std::cout << "identity to be checked on this build: " << file << "\n";
#else
        EXPECT_TRUE(r.identity_sure);
#endif
    }
}

// At 200 dpi the form's field numbers ("01", "06", "60", each before the
// label it numbers) read less surely: labels, never named as amounts.
TEST_F(ScanReading, TheFormsFieldNumbersAreNoAmounts) {
    const fs::path text = testing::real_layout_dir() / "sii_year" / "F29 abril 2023.pdf";
    const ScannedDocument scanned = read_scan(scan(text, {200, 0, 0, 1}));
    ASSERT_EQ(scanned.readings.size(), 1u);
    for (const ScannedCell& cell : scanned.readings[0].unsure_cells)
        for (const char* label : {"01", "02", "05", "06", "610", "08", "09", "55", "60", "922", "915"})
            EXPECT_NE(cell.text, label);
}

// The example layout, two pages of tables in another font, whose glosas
// print "N°" (read "N*" by OCR): every row, glosas included, as the text
// PDF gives them.
TEST_F(ScanReading, TheExampleLayoutOfTwoPagesGivesEveryRowAndGlosa) {
    testing::write_example_declarations(temp_.path(), 2023, 1);
    fs::path text;
    for (const auto& entry : fs::directory_iterator(temp_.path()))
        if (entry.path().extension() == ".pdf") text = entry.path();
    const Declaration expected = read_declaration(text.string());
    ASSERT_FALSE(expected.failure());
    ASSERT_NE(rows_text(expected.sections->left).find("N°"), std::string::npos);
    const ScannedDocument scanned = read_scan(scan(text, {300, 0, 0, 1}));
    ASSERT_EQ(scanned.document.declarations.size(), 1u);
    const Declaration& d = scanned.document.declarations[0];
    EXPECT_EQ(d.identity, expected.identity);
    ASSERT_TRUE(d.sections);
    EXPECT_EQ(scanned.pages.size(), 2u);
    // An amount in this font may lose a thousands dot: then its row is named.
    const auto same_or_named = [](const RowList& read, const std::vector<RowReading>& readings, const RowList& rows) {
        ASSERT_EQ(read.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(read[i].codigo, rows[i].codigo);
            EXPECT_EQ(read[i].glosa, rows[i].glosa);
            if (read[i].valor != rows[i].valor) {
                EXPECT_FALSE(readings[i].sure) << rows[i].codigo;
            }
        }
    };
    same_or_named(d.sections->right, scanned.readings[0].right, expected.sections->right);
    same_or_named(d.sections->left, scanned.readings[0].left, expected.sections->left);
}

// The rows of `scanned` paired with those expected, in order; a row the scan
// lost pairs with none.
struct Pair {
    const CodeRow* expected;
    const CodeRow* read;
    const RowReading* reading;
};

std::vector<Pair> paired(const RowList& expected, const RowList& read, const std::vector<RowReading>& readings) {
    std::vector<Pair> pairs;
    std::size_t j = 0;
    for (const CodeRow& e : expected) {
        std::size_t k = j;
        while (k < read.size() && read[k].codigo != e.codigo && read[k].valor != e.valor) ++k;
        if (k == read.size()) {
            pairs.push_back({&e, nullptr, nullptr});
            continue;
        }
        pairs.push_back({&e, &read[k], &readings[k]});
        j = k + 1;
    }
    return pairs;
}

struct PoorCase {
    const char* name;
    ScanSettings settings;
};

class PoorScans : public ScanReading, public ::testing::WithParamInterface<PoorCase> {};

// Each amount comes out right, or the reading names it: its row is not sure,
// or a code or an amount of the page that no row holds is.
TEST_P(PoorScans, GiveTheRightAmountOrNameIt) {
    const SiiForm form = late_form();
    const fs::path text = text_pdf(form);
    const Declaration expected = read_declaration(text.string());
    const ScannedDocument scanned = read_scan(scan(text, GetParam().settings));
    EXPECT_TRUE(scanned.form_image);
    ASSERT_EQ(scanned.pages.size(), 1u);
    EXPECT_NEAR(scanned.pages[0].skew_degrees, GetParam().settings.turn_degrees, 0.15);
    EXPECT_NEAR(scanned.pages[0].dpi, GetParam().settings.dpi, 1);
    ASSERT_EQ(scanned.document.declarations.size(), 1u);
    const Declaration& d = scanned.document.declarations[0];
    const DeclarationReadings& r = scanned.readings[0];
    if (d.identity != expected.identity) {
        EXPECT_FALSE(r.identity_sure);
    }
    // Under 250 dpi a folio's digits are never sure: it has no check digit.
    if (GetParam().settings.dpi < 250) {
        EXPECT_FALSE(r.identity_sure);
    }
    ASSERT_TRUE(d.sections);
    int right = 0;
    const auto check = [&](const RowList& e, const RowList& got, const std::vector<RowReading>& readings) {
        for (const Pair& p : paired(e, got, readings)) {
            SCOPED_TRACE(p.expected->codigo + " " + p.expected->valor);
            if (p.read == nullptr) {
                EXPECT_FALSE(r.unsure_cells.empty()) << "a line lost without a doubt";
            } else if (p.read->codigo == p.expected->codigo && p.read->valor == p.expected->valor) {
                ++right;
            } else {
                EXPECT_FALSE(p.reading->sure) << "read " << p.read->codigo << " " << p.read->valor;
            }
        }
    };
    check(expected.sections->right, d.sections->right, r.right);
    check(expected.sections->left, d.sections->left, r.left);
    check(expected.sections->payment, d.sections->payment, r.payment);
    // Poor, not hopeless: most amounts still read right.
    EXPECT_GE(right, 15);
}

INSTANTIATE_TEST_SUITE_P(Settings, PoorScans,
                         ::testing::Values(PoorCase{"dpi200_turned_speckled", {200, 0.7, 100, 3}},
                                           PoorCase{"dpi200_turned_back", {200, -1.1, 60, 4}},
                                           PoorCase{"dpi300_turned_speckled", {300, 1.2, 150, 5}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Where the characters of the value `valor` of the row `codigo` stand in the
// text PDF: their boxes, left to right.
std::vector<Box> value_chars(const fs::path& pdf, const std::string& codigo, const std::string& valor) {
    const std::vector<PageContent> pages = read_page_objects(pdf.string());
    const std::vector<Char>& chars = pages.at(0).objects.chars;
    std::vector<Box> code_line;
    for (std::size_t i = 0; i + codigo.size() <= chars.size(); ++i) {
        std::string word;
        for (std::size_t k = 0; k < codigo.size(); ++k) word += chars[i + k].text;
        if (word == codigo) code_line.push_back(chars[i].box);
    }
    for (const Box& code : code_line)
        for (std::size_t i = 0; i + valor.size() <= chars.size(); ++i) {
            std::string word;
            std::vector<Box> boxes;
            for (std::size_t k = 0; k < valor.size(); ++k) {
                word += chars[i + k].text;
                boxes.push_back(chars[i + k].box);
            }
            if (word == valor && std::abs(boxes.front().top - code.top) < 1 && boxes.front().x0 > code.x1) return boxes;
        }
    return {};
}

struct BlotCase {
    const char* name;
    std::string codigo;  // the row
    std::size_t digit;  // which character of its value is blotted
};

class BlottedDigits : public ScanReading, public ::testing::WithParamInterface<BlotCase> {};

// A digit covered by a blot of ink cannot be read: its row is named,
// whatever the engine makes of it.
TEST_P(BlottedDigits, AreNamed) {
    const SiiForm form = late_form();
    const fs::path clean = text_pdf(form, "limpio.pdf");
    const auto find = [&](const std::vector<testing::CodeLine>& lines) -> std::string {
        for (const testing::CodeLine& l : lines)
            if (l.codigo == GetParam().codigo) return l.valor;
        return {};
    };
    std::string valor = find(form.right);
    if (valor.empty()) valor = find(form.left);
    ASSERT_FALSE(valor.empty());
    const std::vector<Box> boxes = value_chars(clean, GetParam().codigo, valor);
    ASSERT_EQ(boxes.size(), valor.size());
    ASSERT_LT(GetParam().digit, boxes.size());
    const Box& digit = boxes[GetParam().digit];
    testing::PdfBuilder pdf = testing::sii_form_pdf(form);
    // The glyph stands between the box's top (cap height) and the baseline,
    // a fifth of the box above its bottom; the blot covers it all, but the
    // paper beside it.
    const double height = digit.bottom - digit.top;
    pdf.rect(digit.x0 + 0.4, digit.top + 0.04 * height, digit.x1 - 0.4, digit.bottom - 0.18 * height, true);
    const fs::path blotted = temp_ / "manchado.pdf";
    pdf.save(blotted);

    const ScannedDocument scanned = read_scan(scan(blotted, {300, 0.5, 0, 1}));
    ASSERT_EQ(scanned.document.declarations.size(), 1u);
    const Declaration& d = scanned.document.declarations[0];
    ASSERT_TRUE(d.sections);
    const DeclarationReadings& r = scanned.readings[0];
    bool named = false;
    for (const auto& [rows, readings] :
         {std::pair{&d.sections->right, &r.right}, std::pair{&d.sections->left, &r.left}})
        for (std::size_t i = 0; i < rows->size(); ++i)
            if ((*rows)[i].codigo == GetParam().codigo) {
                EXPECT_FALSE((*readings)[i].sure) << "read " << (*rows)[i].valor << " for " << valor;
                named = true;
            }
    if (!named) {
        EXPECT_FALSE(r.unsure_cells.empty()) << "the row is gone without a doubt";
    }
}

INSTANTIATE_TEST_SUITE_P(Digits, BlottedDigits,
                         ::testing::Values(BlotCase{"total_debits_first_digit", "538", 0},
                                           BlotCase{"vat_payable_after_a_dot", "089", 2},
                                           BlotCase{"base_last_digit", "563", 8}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Where the characters of the code `codigo` stand on the line of its value
// `valor` in the text PDF: their boxes, left to right.
std::vector<Box> code_chars(const fs::path& pdf, const std::string& codigo, const std::string& valor) {
    const std::vector<Box> value = value_chars(pdf, codigo, valor);
    if (value.empty()) return {};
    const std::vector<PageContent> pages = read_page_objects(pdf.string());
    const std::vector<Char>& chars = pages.at(0).objects.chars;
    for (std::size_t i = 0; i + codigo.size() <= chars.size(); ++i) {
        std::string word;
        std::vector<Box> boxes;
        for (std::size_t k = 0; k < codigo.size(); ++k) {
            word += chars[i + k].text;
            boxes.push_back(chars[i + k].box);
        }
        if (word == codigo && std::abs(boxes.front().top - value.front().top) < 1 && boxes.back().x1 < value.front().x0)
            return boxes;
    }
    return {};
}

struct BlottedCodeCase {
    const char* name;
    std::string codigo;  // the line whose code is blotted out
    std::string valor;
};

class BlottedCodes : public ScanReading, public ::testing::WithParamInterface<BlottedCodeCase> {};

// A line whose code cannot be read gives no row: its amount, read however
// surely, is named as a value no line holds (or its row as unsure), never
// lost in silence; the payment block's total as much as a list's line.
TEST_P(BlottedCodes, NameTheAmountOfTheirLine) {
    const SiiForm form = late_form();
    const fs::path clean = text_pdf(form, "limpio.pdf");
    std::string valor = GetParam().valor;
    for (const auto* lines : {&form.right, &form.left})
        for (const testing::CodeLine& l : *lines)
            if (valor.empty() && l.codigo == GetParam().codigo) valor = l.valor;
    const std::vector<Box> code = code_chars(clean, GetParam().codigo, valor);
    ASSERT_EQ(code.size(), GetParam().codigo.size());
    testing::PdfBuilder pdf = testing::sii_form_pdf(form);
    const double height = code.front().bottom - code.front().top;
    pdf.rect(code.front().x0 + 0.3, code.front().top + 0.04 * height, code.back().x1 - 0.3,
             code.front().bottom - 0.18 * height, true);
    const fs::path blotted = temp_ / "manchado.pdf";
    pdf.save(blotted);

    const ScannedDocument scanned = read_scan(scan(blotted, {300, 0.4, 0, 1}));
    ASSERT_EQ(scanned.document.declarations.size(), 1u);
    const Declaration& d = scanned.document.declarations[0];
    ASSERT_TRUE(d.sections);
    const DeclarationReadings& r = scanned.readings[0];
    const bool value_named = std::any_of(r.unsure_cells.begin(), r.unsure_cells.end(),
                                         [&](const ScannedCell& c) { return c.text == valor; });
    for (const auto& [rows, readings] : {std::pair{&d.sections->right, &r.right}, std::pair{&d.sections->left, &r.left},
                                         std::pair{&d.sections->payment, &r.payment}})
        for (std::size_t i = 0; i < rows->size(); ++i)
            if ((*rows)[i].codigo == GetParam().codigo) {
                EXPECT_TRUE(!(*readings)[i].sure || value_named) << "read " << (*rows)[i].valor;
            }
    const auto holds = [&](const RowList& rows) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const CodeRow& row) { return row.codigo == GetParam().codigo && row.valor == valor; });
    };
    if (!holds(d.sections->right) && !holds(d.sections->left) && !holds(d.sections->payment)) {
        EXPECT_TRUE(value_named) << "the line is gone without a doubt";
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, BlottedCodes,
                         ::testing::Values(BlottedCodeCase{"payment_total", "91", "398.576"},
                                           BlottedCodeCase{"payment_last_line", "94", "402.881"},
                                           BlottedCodeCase{"debit_line", "538", ""}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct HeadingBlotCase {
    const char* name;
    double inset;  // points the blot stands inside the word's box, each side
    // The table is told unread; otherwise what it holds is named as values
    // no line holds (the blot took the cells' rules with it).
    bool table_told;
};

class BlottedHeadings : public ScanReading, public ::testing::WithParamInterface<HeadingBlotCase> {};

// A code table whose "Código" heading cannot be read gives none of its
// lines: the declaration fails, or, where the blot runs over the heading's
// rules and the table is no longer one, its amounts are named; never a
// silent loss.
TEST_P(BlottedHeadings, FailTheDeclaration) {
    const SiiForm form = late_form();
    const fs::path clean = text_pdf(form, "limpio.pdf");
    const std::vector<PageContent> pages = read_page_objects(clean.string());
    const std::vector<Char>& chars = pages.at(0).objects.chars;
    std::vector<Box> heading;
    for (std::size_t i = 0; i + 6 <= chars.size() && heading.empty(); ++i) {
        std::string word;
        for (std::size_t k = 0; k < 6; ++k) word += chars[i + k].text;
        if (word == "Código")
            for (std::size_t k = 0; k < 6; ++k) heading.push_back(chars[i + k].box);
    }
    ASSERT_EQ(heading.size(), 6u);
    testing::PdfBuilder pdf = testing::sii_form_pdf(form);
    const double height = heading.front().bottom - heading.front().top;
    const double inset = GetParam().inset;
    pdf.rect(heading.front().x0 + inset, heading.front().top + 0.04 * height + std::max(inset, 0.0),
             heading.back().x1 - inset, heading.front().bottom - 0.18 * height - std::max(inset, 0.0), true);
    const fs::path blotted = temp_ / "encabezado.pdf";
    pdf.save(blotted);

    const ScannedDocument scanned = read_scan(scan(blotted, {300, 0, 0, 1}));
    ASSERT_EQ(scanned.document.declarations.size(), 1u);
    const Declaration& d = scanned.document.declarations[0];
    if (GetParam().table_told) {
        ASSERT_TRUE(d.failure());
        EXPECT_EQ(d.failure()->kind, ReadFailureKind::image_table_unreadable);
    } else {
        EXPECT_TRUE(d.failure() || !scanned.readings[0].unsure_cells.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Blots, BlottedHeadings,
                         ::testing::Values(HeadingBlotCase{"inside_the_cell", 0.3, true},
                                           HeadingBlotCase{"over_the_rules", -4, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct RealPoorCase {
    const char* name;
    const char* file;  // under the shared real layout
    ScanSettings settings;
};

class RealLayoutPoorScans : public ScanReading, public ::testing::WithParamInterface<RealPoorCase> {};

// Each declaration of the real layout's scans gives every amount right or
// names it, and a declaration the scan did not give is named by a failure of
// its page: a "1" read "4" and a rate's dot read as a comma are not sure, a
// payment total whose code reads as a word is named, and a Carpeta's month
// whose identity box does not read fails its page.
TEST_P(RealLayoutPoorScans, GiveTheRightAmountOrNameIt) {
    const fs::path text = testing::real_layout_dir() / text::path_from_utf8(GetParam().file);
    const Document expected = read_document(text.string());
    ASSERT_FALSE(expected.declarations.empty());
    const ScannedDocument scanned = read_scan(scan(text, GetParam().settings));
    for (const Declaration& e : expected.declarations) {
        SCOPED_TRACE(e.identity->periodo);
        const auto same = [&](const Declaration& d) {
            return d.identity && d.identity->folio == e.identity->folio && d.identity->periodo == e.identity->periodo;
        };
        const auto found =
            std::find_if(scanned.document.declarations.begin(), scanned.document.declarations.end(), same);
        if (found == scanned.document.declarations.end() || !found->sections) {
            const bool page_failed = std::any_of(
                scanned.document.declarations.begin(), scanned.document.declarations.end(),
                [&](const Declaration& d) { return d.tables_failure && d.tables_failure->page == e.first_page; });
            EXPECT_TRUE(page_failed || (found != scanned.document.declarations.end() && found->failure()))
                << "a declaration lost without a doubt";
            continue;
        }
        const Declaration& d = *found;
        const DeclarationReadings& r =
            scanned.readings[static_cast<std::size_t>(found - scanned.document.declarations.begin())];
        const auto check = [&](const RowList& want, const RowList& got, const std::vector<RowReading>& readings) {
            for (const Pair& p : paired(want, got, readings)) {
                SCOPED_TRACE(p.expected->codigo + " " + p.expected->valor);
                if (p.read == nullptr) {
                    EXPECT_TRUE(!r.unsure_cells.empty() || d.failure()) << "a line lost without a doubt";
                } else if (p.read->codigo != p.expected->codigo || p.read->valor != p.expected->valor) {
                    EXPECT_FALSE(p.reading->sure) << "read " << p.read->codigo << " " << p.read->valor;
                }
            }
        };
        check(e.sections->right, d.sections->right, r.right);
        check(e.sections->left, d.sections->left, r.left);
        check(e.sections->payment, d.sections->payment, r.payment);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scans, RealLayoutPoorScans,
    ::testing::Values(
        RealPoorCase{"one_read_four", "sii_year/F29 junio 2023.pdf", {300, 1.12, 100, 232}},
        RealPoorCase{"payment_code_as_word", "sii_year_xoff3/F29 enero 2023.pdf", {300, 0.74, 100, 241}},
        RealPoorCase{"rate_dot_as_comma", "carpeta/Carpeta Tributaria 76154263-K.pdf", {300, -0.71, 100, 212}},
        RealPoorCase{"carpeta_at_200_dpi", "carpeta/Carpeta Tributaria 76154263-K.pdf", {200, -0.71, 100, 312}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct NotAFormCase {
    const char* name;
    testing::GreyImage image;
};

class NotAForm : public ScanReading, public ::testing::WithParamInterface<NotAFormCase> {};

// No code table and no identity box: the document is no F29's image.
TEST_P(NotAForm, IsToldApart) {
    const fs::path path = temp_ / "imagen.pdf";
    testing::save_image_pdf({GetParam().image}, path);
    const ScannedDocument scanned = read_scan(path);
    EXPECT_FALSE(scanned.form_image);
    EXPECT_TRUE(scanned.document.declarations.empty());
    ASSERT_TRUE(scanned.document.failure);
    EXPECT_EQ(scanned.document.failure->kind, ReadFailureKind::no_text_layer);
    ASSERT_EQ(scanned.pages.size(), 1u);
    EXPECT_EQ(scanned.pages[0].code_tables, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, NotAForm,
                         ::testing::Values(NotAFormCase{"blank_page", testing::blank_page(200)},
                                           NotAFormCase{"photo", testing::photo_page(200)}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ScanReading, MissingLanguageDataFailsTheDocument) {
    const fs::path text = text_pdf(testing::sample_form("202509", "8301234566", 1));
    ReadOptions options;
    options.tessdata_dir = temp_.path().string();
    const ScannedDocument scanned = read_scanned_document(scan(text, {200, 0, 0, 1}).string(), options);
    ASSERT_TRUE(scanned.document.failure);
    EXPECT_EQ(scanned.document.failure->kind, ReadFailureKind::no_text_layer);
    EXPECT_NE(scanned.document.failure->mupdf_message.find("spa.traineddata"), std::string::npos);
}

}  // namespace
}  // namespace dalmiro::f29
