// The command line: exit statuses and the JSON of `inspect` and `tables`.

#include "support/declarations.hpp"
#include "support/fixtures.hpp"
#include "support/pdf_builder.hpp"
#include "support/process.hpp"
#include "support/sii_documents.hpp"
#include "text/utf8_path.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using dalmiro::testing::run_program;
using dalmiro::text::utf8_from_path;

namespace {

// Every test runs the built program as a child process and judges it only by exit status and
// output. GoogleTest builds a new fixture object per test, so files written by one test are not in
// the folder of the next.
class CliTest : public ::testing::Test {
protected:
    dalmiro::testing::TempDir temp_{"dalmiro-cli"};
    // Initialised from temp_, so it must stay declared after it: members are initialised in
    // declaration order.
    fs::path dir = temp_.path();
};

// Pins four statuses: 0 for a run that succeeds, 1 for one that stops at a failure, 2 for wrong
// usage and 3 for a folder without PDFs. Wrong usage covers no arguments, an unknown command, and
// a command without its path.
TEST_F(CliTest, ExitStatusTellsHowTheRunEnded) {
    struct Case {
        std::vector<std::string> args;
        int status;
        // Compared as a prefix only, so the rest of the usage text or of the failure's reason may
        // change without breaking the case.
        std::string output_start;
    };
    // Each outcome has a folder of its own, so the failing PDF in one cannot change how the run of
    // another ends.
    fs::create_directory(dir / "vacia");
    fs::create_directory(dir / "rota");
    dalmiro::testing::write_file(dir / "rota" / "x.pdf", "no es un pdf");
    fs::create_directory(dir / "buena");
    dalmiro::testing::write_declaration(dir / "buena" / "F29.pdf", "202301");
    const std::vector<Case> cases{
        {{}, 2, "Uso: dalmiro-cli"},
        {{"run"}, 2, "Uso: dalmiro-cli"},
        {{"otra", "cosa"}, 2, "Uso: dalmiro-cli"},
        {{"tables"}, 2, "Uso: dalmiro-cli"},
        {{"run", dalmiro::text::utf8_from_path(dir / "vacia")}, 3, "No hay archivos PDF en la carpeta.\n"},
        {{"run", dalmiro::text::utf8_from_path(dir / "rota")},
         1,
         "Procesando: x.pdf\nFallo en proceso: Fallo en x.pdf: "},
        {{"run", dalmiro::text::utf8_from_path(dir / "buena")}, 0, "Procesando: F29.pdf\n"},
    };
    for (const Case& c : cases) {
        // Without a third argument the captured output includes standard error, which is why
        // failure messages can be matched here. Passing false, as the inspect tests do, leaves
        // standard output alone, so a message cannot spoil the JSON.
        const auto r = run_program(DALMIRO_CLI, c.args);
        EXPECT_EQ(r.exit_status, c.status) << r.output;
        EXPECT_TRUE(r.output.starts_with(c.output_start)) << r.output;
    }
    // Status 0 is not enough: the run must also have left its workbook in the folder it read.
    EXPECT_TRUE(fs::exists(dir / "buena" / "Kestrova.xlsx"));
}

TEST_F(CliTest, InspectPrintsIdentityAndRowsInOrder) {
    dalmiro::testing::write_declaration(dir / "F29.pdf", "202307", {{"538", "Débito", "1.900"}},
                                        {{"020", "", "10.000"}});
    const auto r = run_program(DALMIRO_CLI, {"inspect", dalmiro::text::utf8_from_path(dir / "F29.pdf")}, false);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const auto j = nlohmann::ordered_json::parse(r.output);
    // The row written with an empty Glosa, code 020, is expected as null, not as an empty string.
    // Values stay text as printed, so 1.900 keeps its dot.
    const auto expected = nlohmann::ordered_json::parse(R"({
      "folio": "9123456701", "rut": "76.543.210-K", "periodo": "202307",
      "right": [{"Código": "538", "Valor": "1.900", "Glosa": "Débito"}],
      "left": [{"Código": "020", "Valor": "10.000", "Glosa": null}],
      "payment": [], "tipo": null, "corrige_folios": [], "pages": 1, "source": "text"})");
    // ordered_json keeps its members in a sequence, so this equality also fails when the same keys
    // come in another order.
    EXPECT_EQ(j, expected);
}

// A single F29 in the SII's layout adds its payment block and type; a PDF of
// several declarations lists each with its page, and the months without one.
TEST_F(CliTest, InspectTellsTheSiisFormAndACarpeta) {
    dalmiro::testing::SiiForm form = dalmiro::testing::sample_form("202309", "8037589796");
    form.tipo = "Rectificatoria";
    form.corrige = "7993448946";
    dalmiro::testing::sii_form_pdf(form).save(dir / "rect.pdf");
    const auto single = run_program(DALMIRO_CLI, {"inspect", utf8_from_path(dir / "rect.pdf")}, false);
    ASSERT_EQ(single.exit_status, 0) << single.output;
    const auto one = nlohmann::ordered_json::parse(single.output);
    // The expected amount is taken from the form that was drawn, so the check follows
    // sample_form() if its figures change.
    EXPECT_EQ(one.at("payment"),
              nlohmann::ordered_json::parse(R"([{"Código": "91", "Valor": ")" + form.payment[0] +
                                            R"(", "Glosa": "TOTAL A PAGAR DENTRO DEL PLAZO LEGAL"}])"));
    EXPECT_EQ(one.at("tipo"), "Rectificatoria");
    EXPECT_EQ(one.at("corrige_folios"), nlohmann::ordered_json::parse(R"(["7993448946"])"));
    EXPECT_EQ(one.at("pages"), 1);
    // Compares row counts only: it catches lost or extra rows, not wrong values in them.
    EXPECT_EQ(one.at("right").size(), form.right.size());

    dalmiro::testing::Carpeta carpeta;
    // Newest month first, the first one without a form. It still takes page 1, so the declaration
    // of 202301 is expected on page 2.
    carpeta.months = {{"202302", std::nullopt, false},
                      {"202301", dalmiro::testing::sample_form("202301", "7737552356"), false},
                      {"202212", dalmiro::testing::sample_form("202212", "7705234916"), false}};
    carpeta.f22_years = {2022};
    dalmiro::testing::carpeta_pdf(carpeta).save(dir / "carpeta.pdf");
    const auto several = run_program(DALMIRO_CLI, {"inspect", utf8_from_path(dir / "carpeta.pdf")}, false);
    ASSERT_EQ(several.exit_status, 0) << several.output;
    const auto doc = nlohmann::ordered_json::parse(several.output);
    // The keys are collected in order and compared as a whole, since at() on single values would
    // notice neither an added key nor a changed order.
    std::vector<std::string> keys;
    for (const auto& item : doc.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"file", "pages", "carpeta", "emitter_rut", "declarations", "missing_months"}));
    EXPECT_EQ(doc.at("file"), "carpeta.pdf");
    // More than the three months: the count covers the whole PDF, including pages that hold no
    // month.
    EXPECT_EQ(doc.at("pages"), 5);
    EXPECT_EQ(doc.at("carpeta"), true);
    EXPECT_EQ(doc.at("emitter_rut"), "76123456-0");
    EXPECT_EQ(doc.at("missing_months"), nlohmann::ordered_json::parse(R"([{"periodo": "202302", "page": 1}])"));
    // Stops the test here if the count is wrong, before the entries are indexed below.
    ASSERT_EQ(doc.at("declarations").size(), 2u);
    const auto& first = doc.at("declarations").at(0);
    keys.clear();
    for (const auto& item : first.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"page", "folio", "rut", "periodo", "right", "left", "payment", "tipo",
                                              "corrige_folios"}));
    EXPECT_EQ(first.at("page"), 2);
    EXPECT_EQ(first.at("folio"), "7737552356");
    EXPECT_EQ(first.at("tipo"), "Primitiva");
    EXPECT_EQ(doc.at("declarations").at(1).at("periodo"), "202212");
}

// Only MuPDF's PDF reader is registered: a declaration is read as a PDF
// whatever its name ends in, also names that MuPDF's other readers (images,
// XPS, EPUB) would have claimed.
TEST_F(CliTest, InspectReadsAPdfWhateverItsName) {
    for (const std::string name : {"F29.PDF", "F29", "F29.png", "F29.xps", "F29.epub"}) {
        SCOPED_TRACE(name);
        // The content is the same for every name, so a failure can only come from how the name is
        // treated.
        dalmiro::testing::write_declaration(dir / name, "202307", {{"538", "Débito", "1.900"}});
        const auto r = run_program(DALMIRO_CLI, {"inspect", dalmiro::text::utf8_from_path(dir / name)}, false);
        ASSERT_EQ(r.exit_status, 0) << r.output;
        EXPECT_EQ(nlohmann::ordered_json::parse(r.output).at("periodo"), "202307");
    }
}

// Identity and tables fail apart: the tables are read even when the identity
// is not found, and are null (not an empty list) when the file cannot be read.
TEST_F(CliTest, InspectReportsIdentityAndTablesFailuresApart) {
    // The name goes through path_from_utf8 because of its accent: a path built from a narrow
    // string would be read in the system's code page on Windows.
    dalmiro::testing::write_file(dir / dalmiro::text::path_from_utf8("vacío.pdf"), "");
    // A readable page with no text: the identity fails, but the tables were read and are empty, so
    // right is an empty array and not null.
    dalmiro::testing::PdfBuilder().page().save(dir / "sin_texto.pdf");
    // The opposite half: a code table with nothing that identifies the declaration, so its row
    // must still be printed beside the error.
    dalmiro::testing::PdfBuilder no_identity;
    no_identity.page();
    dalmiro::testing::draw_code_table(no_identity, 320, 100, {{"538", "Débito", "1.900"}});
    no_identity.save(dir / "sin_identidad.pdf");
    struct Case {
        std::string file;
        std::vector<std::string> keys;
        nlohmann::ordered_json right;
        // Empty when the tables are expected to be read; the key list of such a case then has no
        // tables_error, so its absence is checked too.
        std::string tables_error;
    };
    // Shared by the two cases where only the identity fails. The error key follows the three
    // identity fields, which stay present as null.
    const std::vector<std::string> identity_failed{"folio",   "rut",  "periodo",        "error", "right", "left",
                                                   "payment", "tipo", "corrige_folios", "pages", "source"};
    const Case cases[] = {
        {"vacío.pdf",
         {"folio", "rut", "periodo", "error", "right", "left", "payment", "tables_error", "tipo", "corrige_folios",
          "pages", "source"},
         nullptr,
         "Fallo en vacío.pdf: El archivo está vacío (0 bytes): descárguelo de nuevo del SII."},
        {"sin_texto.pdf", identity_failed, nlohmann::ordered_json::array(), ""},
        {"sin_identidad.pdf", identity_failed,
         nlohmann::ordered_json::parse(R"([{"Código": "538", "Valor": "1.900", "Glosa": "Débito"}])"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto r =
            run_program(DALMIRO_CLI,
                        {"inspect", dalmiro::text::utf8_from_path(dir / dalmiro::text::path_from_utf8(c.file))}, false);
        // Status 1 in all three cases: a missing identity fails the command even when the tables
        // were read.
        EXPECT_EQ(r.exit_status, 1);
        const auto j = nlohmann::ordered_json::parse(r.output);
        std::vector<std::string> keys;
        for (const auto& item : j.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, c.keys);
        EXPECT_TRUE(j.at("folio").is_null());
        EXPECT_TRUE(j.at("error").get<std::string>().starts_with("Fallo en " + c.file + ": "));
        EXPECT_EQ(j.at("right"), c.right);
        if (!c.tables_error.empty()) {
            EXPECT_EQ(j.at("tables_error"), c.tables_error);
        }
    }
}

// `tables` finds the tables on the whole page from every object of it: also a
// table across the middle and one reaching past the page's left edge, which
// the half-page readers never see. One array per page, an empty one for a page
// without tables; null for no cell.
TEST_F(CliTest, TablesPrintsEveryTableOfEveryPage) {
    dalmiro::testing::PdfBuilder pdf;
    // Two columns and two rows. The text at x 253 and 303 falls in the first and second column;
    // nothing is written in the lower right cell, which is expected as an empty string.
    pdf.page().grid({250, 300, 400}, {100, 120, 140});
    pdf.text(253, 114, "a", 8).text(303, 114, "b", 8).text(253, 134, "c", 8);
    // A blank page between the two with tables: it must keep its place as an empty array, or the
    // third page's table would appear to be the second's.
    pdf.page();
    // The grid starts 20 points left of the page. The added lines close a third row, from 140 to
    // 160, with no divider at x 40: one cell spans both columns, so the second position has no
    // cell and is null, while the empty cells above are empty strings.
    pdf.page().grid({-20, 40, 100}, {100, 120, 140}).line(-20, 140, -20, 160).line(100, 140, 100, 160);
    pdf.line(-20, 160, 100, 160);
    pdf.text(43, 114, "x", 8).text(-10, 154, "fusionada", 8);
    pdf.save(dir / "tablas.pdf");

    // Standard error is captured too, so a stray message there would make the parse below fail.
    const auto r = run_program(DALMIRO_CLI, {"tables", dalmiro::text::utf8_from_path(dir / "tablas.pdf")});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_EQ(nlohmann::ordered_json::parse(r.output), nlohmann::ordered_json::parse(R"([
      [[["a", "b"], ["c", ""]]],
      [],
      [[["", "x"], ["", ""], ["fusionada", null]]]])"));
}

TEST_F(CliTest, TablesReportsAPdfThatCannotBeRead) {
    dalmiro::testing::write_file(dir / "rota.pdf", "no es un pdf");
    struct Case {
        std::string file;
        std::string message_start;
    };
    // falta.pdf is never written, so the first case covers a path that does not exist and the
    // second a file that exists but is not a PDF.
    const std::vector<Case> cases{
        {"falta.pdf",
         "Fallo en falta.pdf: No se encuentra el archivo: se movió o se borró. Revise la carpeta de nuevo.\n"},
        {"rota.pdf",
         "Fallo en rota.pdf: No es un PDF (su contenido es de otro tipo de archivo): sáquelo de la carpeta.\n"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> args{"tables", dalmiro::text::utf8_from_path(dir / c.file)};
        const auto r = run_program(DALMIRO_CLI, args);
        EXPECT_EQ(r.exit_status, 1) << r.output;
        EXPECT_TRUE(r.output.starts_with(c.message_start)) << r.output;
        EXPECT_EQ(run_program(DALMIRO_CLI, args, false).output, "");  // the message goes to standard error
    }
}

// Every sample declaration reads exactly as recorded.
TEST(CliFixtures, InspectMatchesTheRecordedReading) {
    const fs::path& fixtures = dalmiro::testing::fixtures_dir();
    int checked = 0;
    for (const auto& c : fs::directory_iterator(fixtures / "cases")) {
        for (const auto& pdf : fs::directory_iterator(c.path())) {
            // The recording mirrors the sample's folder and appends to its full name:
            // cases/a/x.pdf is compared with expected/a/x.pdf.json.
            const fs::path json =
                fixtures / "expected" / c.path().filename() / (pdf.path().filename().string() + ".json");
            std::ifstream in(json);
            // A sample without its recording stops the test instead of being skipped.
            ASSERT_TRUE(in) << json;
            const auto expected = nlohmann::ordered_json::parse(in);
            const auto r = run_program(DALMIRO_CLI, {"inspect", dalmiro::text::utf8_from_path(pdf.path())}, false);
            auto got = nlohmann::ordered_json::parse(r.output);
            // Counted before the scanned branch, which leaves the loop early, so scanned samples
            // count as well.
            ++checked;
            // The scanned sample is read by OCR now: its image gives an
            // identity and rows, each to be verified (the recording says it
            // could not be read at all).
            if (got.at("source") == "image") {
                EXPECT_TRUE(expected.contains("error")) << pdf.path();
                EXPECT_TRUE(got.contains("ocr")) << pdf.path();
                EXPECT_EQ(r.exit_status, 1) << "a poor scan has amounts to verify";
                continue;
            }
            // What the samples record, then what inspect added since: none of
            // them prints a payment block or a type line.
            EXPECT_EQ(got.at("payment"), expected.contains("error") && expected.at("right").is_null()
                                             ? nlohmann::ordered_json(nullptr)
                                             : nlohmann::ordered_json::array())
                << pdf.path();
            EXPECT_TRUE(got.at("tipo").is_null());
            EXPECT_EQ(got.at("corrige_folios"), nlohmann::ordered_json::array());
            EXPECT_GE(got.at("pages").get<int>(), 1);
            // Must come after the checks above, which read these keys. Once they are removed, what
            // remains has to equal the recording exactly, including key order.
            for (const char* added : {"payment", "tipo", "corrige_folios", "pages", "source"}) got.erase(added);
            EXPECT_EQ(got, expected) << pdf.path();
            EXPECT_EQ(r.exit_status, expected.contains("error") ? 1 : 0);
        }
    }
    // With no samples found the loops would check nothing and the test would pass.
    EXPECT_GT(checked, 0);
}

}  // namespace
