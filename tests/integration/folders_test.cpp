// Folders that are not clean, through the command line's commands driven in
// the test's own process: check, run (one taxpayer, amendments, several
// folders) and export.

#include "cli/command_line.hpp"
#include "cli/export_table.hpp"
#include "f29/form_values.hpp"
#include "recording_listener.hpp"
#include "report/detalle_sheet.hpp"
#include "run/folder_rules.hpp"
#include "run/folders.hpp"
#include "run/job.hpp"
#include "run/messages.hpp"
#include "run/process.hpp"
#include "support/declarations.hpp"
#include "support/pdf_builder.hpp"
#include "support/workbook_diff.hpp"
#include "support/workbook_printer.hpp"
#include "workbook/model.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using dalmiro::run::Declared;
using dalmiro::testing::PdfBuilder;
using dalmiro::testing::TableLine;
using dalmiro::testing::write_declaration;
using dalmiro::testing::write_file;

namespace {

// As dalmiro-cli's main does before any thread runs: the time zone is read
// once, so that the saves of several folders at once never set it up together.
const int kProcessPrepared = (dalmiro::run::prepare_process(), 0);

// The RUT that month() writes unless told otherwise; kOtherRut stands for a second taxpayer in the
// same folder.
const std::string kRut = "76.543.210-K";
const std::string kOtherRut = "78.204.915-2";

// The two streams stay apart because tests compare the failure message on `err` exactly, while
// progress and summaries are read from `out`.
struct CliResult {
    int status;
    std::string out, err;
};

// Runs a command inside the test process with a new CommandLine per call. The arguments start at
// the command's name, without a program name, and string streams stand in for the terminal.
CliResult cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = dalmiro::cli::CommandLine().run(args, {out, err});
    return {status, out.str(), err.str()};
}

// Splits on line feeds and drops them; text that ends in a line feed gives no extra empty line, so
// back() is the last line printed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> sheet_names(const fs::path& book) {
    std::vector<std::string> names;
    for (const auto& s : dalmiro::workbook::load(book).sheets) names.push_back(s.name);
    return names;
}

// A set, so that two looks at a folder compare equal whatever order the system lists it in.
// Workbooks count too, which is how a test notices that a command wrote something.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Files named `names` in the folder's listing order, so that a test can say
// which one comes last in a run: empty placeholders, filled by the caller.
std::vector<std::string> listing_order(const fs::path& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) write_file(folder / name, "");
    return dalmiro::run::list_pdfs(folder.string());
}

// Writes a good declaration with one row in each of its two tables. The rows are the same whatever
// the arguments, so folders built with it differ in period, folio and RUT alone.
void month(const fs::path& path, const std::string& periodo, const std::string& folio = "9123456701",
           const std::string& rut = kRut) {
    write_declaration(path, periodo, {{"538", "Débito", "1.900"}}, {{"020", "", "10.000"}}, folio, rut);
}

// What the tax office's site gives when it fails to make the form.
void download_error_page(const fs::path& path) {
    // The whole page holds this one sentence, which makes it a readable PDF with text but with no
    // declaration in it.
    PdfBuilder().page().text(30, 40, "Ha ocurrido un Error al generar documento PDF", 11).save(path);
}

class FoldersTest : public ::testing::Test {
protected:
    // Declared before `dir`, which is initialised from it. GoogleTest builds a new fixture for
    // each test, so tests do not see each other's folders.
    dalmiro::testing::TempDir temp_{"dalmiro-folders"};
    fs::path dir = temp_.path();

    // Creates the folder inside the temporary one and returns its path; a folder that already
    // exists is no error.
    fs::path folder(const std::string& name) {
        fs::create_directories(dir / name);
        return dir / name;
    }
};

// ---- The three folders of a new user ----------------------------------------

struct IssueFolder {
    std::string name;
    // Builds the folder; returns the file a run stops at.
    std::function<std::string(const fs::path&)> make;
    std::vector<std::string> sheets_left;  // by the failed run; none: no workbook
    std::string check_reason;  // of the file the run stops at
    std::function<std::string(const std::string& stopper)> check_message;
};

// The words on a file of RUT `rut` in a folder of RUT `folder_rut`.
std::function<std::string(const std::string&)> other_taxpayer_check(const std::string& rut,
                                                                    const std::string& folder_rut) {
    return [=](const std::string&) {
        return "Es del RUT " + rut + ", no del de la carpeta (" + folder_rut +
               ", el de la mayoría de sus archivos): muévalo a la carpeta de ese contribuyente.";
    };
}

std::vector<IssueFolder> issue_folders() {
    return {
        {"another_taxpayer",
         [](const fs::path& d) {
             const auto order = listing_order(d, {"enero.pdf", "febrero.pdf", "otra_empresa.pdf"});
             month(d / order[0], "202301", "9123456701");
             month(d / order[1], "202302", "9123456702");
             month(d / order[2], "202303", "9123456703", kOtherRut);
             return order[2];
         },
         {"202301", "202302"},
         "other_taxpayer",
         other_taxpayer_check(kOtherRut, kRut)},
        // The majority's RUT is the folder's wherever the odd file is listed:
        // listed first, it is named and no workbook holds its sheet.
        {"another_taxpayer_listed_first",
         [](const fs::path& d) {
             const auto order = listing_order(d, {"otra_empresa.pdf", "enero.pdf", "febrero.pdf"});
             month(d / order[0], "202303", "9123456703", kOtherRut);
             month(d / order[1], "202301", "9123456701");
             month(d / order[2], "202302", "9123456702");
             return order[0];
         },
         {},
         "other_taxpayer",
         other_taxpayer_check(kOtherRut, kRut)},
        // Two RUTs as frequent: the one listed first is the folder's, the
        // later-listed file is the odd one.
        {"rut_tie",
         [](const fs::path& d) {
             const auto order = listing_order(d, {"a.pdf", "b.pdf"});
             month(d / order[0], "202301", "9123456701", kOtherRut);
             month(d / order[1], "202302", "9123456702");
             return order[1];
         },
         {"202301"},
         "other_taxpayer",
         [](const std::string&) {
             return "Es del RUT " + kRut + ", y la carpeta tiene tantos archivos de ese RUT como de " + kOtherRut +
                    ": una carpeta debe tener las declaraciones de un solo contribuyente. Deje en ella solo las de "
                    "uno.";
         }},
        {"download_error_page",
         [](const fs::path& d) {
             const auto order = listing_order(d, {"enero.pdf", "febrero.pdf", "marzo.pdf"});
             month(d / order[0], "202301", "9123456701");
             month(d / order[1], "202302", "9123456702");
             download_error_page(d / order[2]);
             return order[2];
         },
         {"202301", "202302"},
         "download_error_page",
         [](const std::string&) {
             return "Es la página de error del SII («Ha ocurrido un Error al generar documento PDF»), no una "
                    "declaración: la descarga falló. Descárguelo de nuevo.";
         }},
        {"original_and_amendment",
         [](const fs::path& d) {
             const auto order = listing_order(d, {"mayo.pdf", "mayo_rectificada.pdf"});
             month(d / order[0], "202305", "9123456701");
             month(d / order[1], "202305", "9123456799");
             return order[1];
         },
         {"202305"},
         "duplicate_period",
         [](const std::string& f) {
             const std::string first = f == "mayo.pdf" ? "mayo_rectificada.pdf" : "mayo.pdf";
             return "El período 202305 ya lo declara " + first +
                    " (folio 9123456701); este archivo tiene el folio 9123456799, el mayor de los dos: suele ser la "
                    "rectificatoria. Deje en la carpeta solo una de las dos.";
         }},
    };
}

// Lets GoogleTest print the case by name; the functions inside it have no useful printed form.
void PrintTo(const IssueFolder& c, std::ostream* os) { *os << c.name; }

// FoldersTest is already a ::testing::Test, so the parameter comes from WithParamInterface and not
// from TestWithParam, which would bring in a second Test base.
class IssueFolders : public FoldersTest, public ::testing::WithParamInterface<IssueFolder> {};

// check names the file and what to do; the run stops at that file with the
// same sentence after the file's name, keeps what it wrote and writes no
// Detalle sheet.
TEST_P(IssueFolders, CheckNamesTheFileAndTheRunStopsThere) {
    const IssueFolder& c = GetParam();
    const fs::path d = folder(c.name);
    const std::string stopper = c.make(d);

    const CliResult check = cli({"check", d.string()});
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    const std::vector<std::string> lines = lines_of(check.out);
    ASSERT_EQ(lines.size(), entries(d).size() + 2) << check.out;
    EXPECT_TRUE(lines.front().starts_with("Archivo")) << lines.front();
    EXPECT_EQ(lines.back(), std::to_string(entries(d).size()) + " PDF, 1 problema.");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string status = lines[i].starts_with(stopper + " ") ? c.check_message(stopper) : "ok";
        EXPECT_TRUE(lines[i].ends_with("  " + status)) << lines[i];
    }
    const auto json = nlohmann::json::parse(cli({"check", "--json", d.string()}).out);
    for (const auto& file : json["folders"][0]["files"]) {
        const bool stops = file["file"] == stopper;
        EXPECT_EQ(file["status"], stops ? "error" : "ok") << file;
        EXPECT_EQ(file["reason"], stops ? nlohmann::json(c.check_reason) : nlohmann::json(nullptr)) << file;
    }
    EXPECT_EQ(entries(d).count("Kestrova.xlsx"), 0u) << "check wrote nothing";

    const CliResult run = cli({"run", d.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Fallo en proceso: Fallo en " + stopper + ": " + c.check_message(stopper) + "\n");
    if (c.sheets_left.empty())
        EXPECT_FALSE(fs::exists(d / "Kestrova.xlsx")) << "no sheet, no workbook";
    else
        EXPECT_EQ(sheet_names(d / "Kestrova.xlsx"), c.sheets_left);
}

INSTANTIATE_TEST_SUITE_P(NewUser, IssueFolders, ::testing::ValuesIn(issue_folders()),
                         [](const auto& param_info) { return param_info.param.name; });

// A, B, B, A: exactly half is no majority, so the folder is the first listed
// RUT's; the run, which may decide early, stops where the check points.
TEST_F(FoldersTest, ATieOfFourStopsTheRunWhereTheCheckPoints) {
    const fs::path d = folder("empate");
    const auto order = listing_order(d, {"a1.pdf", "b1.pdf", "b2.pdf", "a2.pdf"});
    month(d / order[0], "202301", "9123456701", kRut);
    month(d / order[1], "202302", "9123456702", kOtherRut);
    month(d / order[2], "202303", "9123456703", kOtherRut);
    month(d / order[3], "202304", "9123456704", kRut);
    const dalmiro::run::FolderCheck check = dalmiro::run::check_folder(d.string());
    std::vector<std::string> named;
    for (const auto& e : check.entries)
        if (e.failure) {
            named.push_back(e.source.file);
            EXPECT_EQ(e.failure->kind, dalmiro::run::FailureKind::other_taxpayer);
            EXPECT_TRUE(e.failure->tie);
        }
    EXPECT_EQ(named, (std::vector<std::string>{order[1], order[2]}));
    for (const unsigned threads : {1u, 4u}) {
        const fs::path copy = dir / ("empate_" + std::to_string(threads));
        fs::copy(d, copy);
        dalmiro::testing::RecordingListener listener;
        dalmiro::run::run_folder(copy.string(), listener, {.threads = threads});
        ASSERT_EQ(listener.failures.size(), 1u);
        EXPECT_EQ(listener.failures[0].source.file, named.front());
        EXPECT_EQ(dalmiro::run::describe(listener.failures[0]), check.entries[1].message());
    }
}

// A folder without PDFs is no success in the summary of several folders.
TEST(RunSummary, CountsOnlyTheFoldersThatSucceeded) {
    using dalmiro::run::Ending;
    using dalmiro::run::FolderOutcome;
    const std::vector<FolderOutcome> outcomes{
        {.folder = "a", .ending = Ending::success, .workbook = "a/Kestrova.xlsx"},
        {.folder = "b", .ending = Ending::no_pdf},
        {.folder = "c", .ending = Ending::stopped},
        {.folder = "d",
         .ending = Ending::failure,
         .failure = dalmiro::run::Failure{.kind = dalmiro::run::FailureKind::empty_file,
                                          .source = dalmiro::run::Source{"x.pdf"}}},
    };
    EXPECT_EQ(dalmiro::run::run_summary(outcomes),
              "Resumen: 1 de 4 carpetas terminadas con éxito.\n"
              "  a: con éxito (Kestrova.xlsx)\n"
              "  b: sin PDF\n"
              "  c: detenida\n"
              "  d: con error: x.pdf: El archivo está vacío (0 bytes): descárguelo de nuevo del SII.\n");
}

// RUTs are one taxpayer whatever their dots and letter case.
TEST_F(FoldersTest, RutsAreComparedWithoutDotsOrCase) {
    // Three spellings of one RUT. If they were compared as plain text, there would be three
    // taxpayers in the folder and both commands would return 1.
    const fs::path d = folder("ruts");
    const auto order = listing_order(d, {"a.pdf", "b.pdf", "c.pdf"});
    month(d / order[0], "202301", "9123456701", "76.543.210-K");
    month(d / order[1], "202302", "9123456702", "76543210-k");
    month(d / order[2], "202303", "9123456703", "76.543.210-k");
    EXPECT_EQ(cli({"check", d.string()}).status, 0);
    const CliResult run = cli({"run", d.string()});
    EXPECT_EQ(run.status, 0) << run.err;
}

// ---- What check says of each kind of bad file -------------------------------

struct BadFolder {
    // Also names the folder and the test.
    std::string name;
    std::function<void(const fs::path&)> make;
    // A multiset, because the listing order is not fixed while the number of files with each
    // reason is.
    std::multiset<std::string> reasons;  // one per PDF, "ok" for a good one
    // Expected from both check and run: 0 when the folder is good, 1 when a file has a problem, 3
    // when there is no PDF to read.
    int status;
};

std::vector<BadFolder> bad_folders() {
    const auto one_good = [](const fs::path& d) { month(d / "enero.pdf", "202301"); };
    return {
        {"clean",
         [](const fs::path& d) {
             month(d / "a.pdf", "202301");
             month(d / "b.pdf", "202302");
         },
         {"ok", "ok"},
         0},
        {"no_pdf", [](const fs::path& d) { write_file(d / "notas.txt", "x"); }, {}, 3},
        {"empty_file",
         [&](const fs::path& d) {
             one_good(d);
             write_file(d / "vacio.pdf", "");
         },
         {"ok", "empty_file"},
         1},
        {"text_named_pdf",
         [](const fs::path& d) { write_file(d / "nota.PDF", "Esto es una nota.\n"); },
         {"not_pdf"},
         1},
        {"folder_named_pdf", [](const fs::path& d) { fs::create_directory(d / "carpeta.pdf"); }, {"not_pdf"}, 1},
        {"error_page_saved_as_pdf",
         [](const fs::path& d) {
             write_file(d / "F29.pdf",
                        "<html><body><p>Ha ocurrido un Error al generar\ndocumento PDF</p></body></html>");
         },
         {"download_error_page"},
         1},
        {"error_page_pdf", [](const fs::path& d) { download_error_page(d / "F29.pdf"); }, {"download_error_page"}, 1},
        {"password",
         [](const fs::path& d) {
             PdfBuilder pdf;
             pdf.page().text(420, 40, "FOLIO [07] 9123456701");
             pdf.save(d / "clave.pdf", PdfBuilder::Protection::user_password);
         },
         {"password"},
         1},
        {"scan", [](const fs::path& d) { PdfBuilder().image_page().save(d / "escaneo.pdf"); }, {"no_text_layer"}, 1},
        {"text_but_no_declaration",
         [](const fs::path& d) {
             PdfBuilder().page().text(30, 100, "Estimado cliente: adjunto la factura.").save(d / "carta.pdf");
         },
         {"no_declaration"},
         1},
        {"damaged_pdf",
         [](const fs::path& d) {
             month(d / "entero.tmp", "202301");
             const std::string bytes = dalmiro::testing::file_bytes(d / "entero.tmp");
             fs::remove(d / "entero.tmp");
             write_file(d / "cortado.pdf", bytes.substr(0, 20) + std::string(200, '\0'));
         },
         {"damaged"},
         1},
        {"month_cut_short",
         [](const fs::path& d) {
             const std::string bytes = dalmiro::testing::file_bytes(fs::path(DALMIRO_EXAMPLES_DIR) / "F29_2023-04.pdf");
             write_file(d / "F29_2023-04.pdf", bytes.substr(0, 2500));
         },
         {"damaged"},
         1},
        {"period_not_a_sheet_name",
         [](const fs::path& d) {
             PdfBuilder pdf;
             pdf.page()
                 .text(30, 300, "FOLIO [07] 9123456701 RUT [03] 76.543.210-K", 9)
                 .text(30, 320, "PERIODO [15] 2023010000000000000000000000000000", 9);
             pdf.save(d / "largo.pdf");
         },
         {"bad_period"},
         1},
        {"same_period_twice",
         [](const fs::path& d) {
             month(d / "a.pdf", "202305", "9123456701");
             month(d / "b.pdf", "202305", "9123456799");
         },
         {"ok", "duplicate_period"},
         1},
        {"one_of_another_taxpayer",
         [](const fs::path& d) {
             month(d / "a.pdf", "202301", "9123456701");
             month(d / "b.pdf", "202302", "9123456702", kOtherRut);
             month(d / "c.pdf", "202303", "9123456703");
         },
         {"ok", "ok", "other_taxpayer"},
         1},
    };
}

// Prints a failing case by its name.
void PrintTo(const BadFolder& c, std::ostream* os) { *os << c.name; }

// Joins the folder helpers of FoldersTest with a parameter of its own, as IssueFolders does.
class BadFolders : public FoldersTest, public ::testing::WithParamInterface<BadFolder> {};

// check gives each PDF its reason, writes nothing, and says of the folder
// what a run of it then does.
TEST_P(BadFolders, CheckPredictsTheRun) {
    const BadFolder& c = GetParam();
    const fs::path d = folder(c.name);
    c.make(d);
    const std::set<std::string> before = entries(d);

    const CliResult check = cli({"check", "--json", "-j", "2", d.string()});
    EXPECT_EQ(check.status, c.status) << check.out << check.err;
    const auto json = nlohmann::ordered_json::parse(check.out);
    const auto& result = json.at("folders").at(0);
    EXPECT_EQ(result.at("folder"), d.string());
    EXPECT_EQ(result.at("ok"), c.status == 0);
    std::multiset<std::string> reasons;
    for (const auto& file : result.at("files")) {
        std::vector<std::string> keys;
        for (const auto& item : file.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"file", "page", "status", "reason", "message", "folio", "rut",
                                                  "periodo", "tipo", "corrige_folios", "rows", "source"}));
        reasons.insert(file.at("reason").is_null() ? "ok" : file.at("reason").get<std::string>());
        EXPECT_EQ(file.at("status"), file.at("reason").is_null() ? "ok" : "error");
        EXPECT_FALSE(file.at("message").get<std::string>().empty());
    }
    EXPECT_EQ(reasons, c.reasons);
    EXPECT_EQ(entries(d), before) << "check writes nothing";

    EXPECT_EQ(cli({"run", d.string()}).status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Check, BadFolders, ::testing::ValuesIn(bad_folders()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---- Amendments -------------------------------------------------------------

// Only the highest folio of a period makes a sheet, whichever comes first in
// the listing; the file set aside is named with the one that replaced it.
TEST_F(FoldersTest, LatestAmendmentOnRequest) {
    const fs::path d = folder("rectificatorias");
    write_declaration(d / "abril.pdf", "202304", {{"538", "Débito", "1.000"}}, {}, "9123456701");
    write_declaration(d / "mayo.pdf", "202305", {{"538", "Débito", "1.900"}}, {}, "9123456702");
    write_declaration(d / "mayo_rect.pdf", "202305", {{"538", "Débito", "2.100"}}, {}, "9123456790");
    const std::string set_aside =
        "Se deja de lado mayo.pdf (folio 9123456702, período 202305): la reemplaza mayo_rect.pdf (folio 9123456790).";

    EXPECT_EQ(cli({"run", d.string()}).status, 1) << "without the option the run behaves as before";
    fs::remove(d / "Kestrova.xlsx");

    const CliResult check = cli({"check", "--latest-amendment", d.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find(set_aside), std::string::npos) << check.out;

    const CliResult run = cli({"run", "--latest-amendment", d.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), set_aside), 1) << run.out;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("Procesando: "); }),
              3);
    EXPECT_EQ(lines.back(), "Archivo generado: Kestrova.xlsx");

    const auto book = dalmiro::workbook::load(d / "Kestrova.xlsx");
    std::set<std::string> names;
    for (const auto& s : book.sheets) names.insert(s.name);
    EXPECT_EQ(names, (std::set<std::string>{"Detalle", "202304", "202305"}));
    const dalmiro::workbook::Sheet* may = book.find("202305");
    ASSERT_NE(may, nullptr);
    EXPECT_EQ(may->find(1, 1)->text, "2.100") << "the amendment's figures";
}

// An original whose identity reads but whose tables do not, replaced by a
// good amendment of its RUT and period, stops nothing: check says the folder
// is ok, as the run succeeds.
TEST_F(FoldersTest, LatestAmendmentSetsAsideAnOriginalWhoseTablesFail) {
    const fs::path d = folder("original_sin_tablas");
    month(d / "abril.pdf", "202304", "9123456701");
    // Built under a .tmp name so that the undamaged original is not in the folder when the
    // commands run.
    month(d / "mayo.tmp", "202305", "9123456702");
    std::string bytes = dalmiro::testing::file_bytes(d / "mayo.tmp");
    fs::remove(d / "mayo.tmp");
    const std::size_t count = bytes.find("/Count 1");
    // Fatal, because replace() with npos as position throws.
    ASSERT_NE(count, std::string::npos);
    // Both texts have 8 bytes, so the objects behind it keep their offsets and the file still
    // opens; what is wrong is the page count alone.
    bytes.replace(count, 8, "/Count 2");  // a second page the page tree does not hold
    write_file(d / "mayo.pdf", bytes);
    month(d / "mayo_rect.pdf", "202305", "9123456790");

    // Without the option its tables stop it, its identity read.
    const auto plain = nlohmann::json::parse(cli({"check", "--json", d.string()}).out);
    // Guards the loop: if mayo.pdf were missing from the output, the expectations inside would be
    // skipped without a failure.
    bool seen = false;
    for (const auto& file : plain["folders"][0]["files"]) {
        if (file["file"] != "mayo.pdf") continue;
        seen = true;
        EXPECT_EQ(file["reason"], "unreadable") << file;
        // The period is still given next to the error. This is what lets the option match the file
        // with its amendment although its tables fail.
        EXPECT_EQ(file["periodo"], "202305") << file;
    }
    EXPECT_TRUE(seen);

    const CliResult check = cli({"check", "--latest-amendment", d.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("Se deja de lado mayo.pdf (folio 9123456702, período 202305): la reemplaza "
                             "mayo_rect.pdf (folio 9123456790)."),
              std::string::npos)
        << check.out;
    const CliResult run = cli({"run", "--latest-amendment", d.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // Compares order too: Detalle first, then the periods by date.
    EXPECT_EQ(sheet_names(d / "Kestrova.xlsx"), (std::vector<std::string>{"Detalle", "202304", "202305"}));
}

// ---- The folder's rules -----------------------------------------------------

// A RUT is one taxpayer whatever its dots, blanks (no-break spaces and tabs
// too) and letter case.
TEST(FolderRules, RutsCompareWithoutDotsBlanksOrCase) {
    const std::string plain = dalmiro::run::rut_comparable("76543210-k");
    for (const std::string rut : {"76.543.210-K", "76 543 210-K", "76\u00A0543\u00A0210-K", "76\t543\t210-k",
                                  " 76.543.210 - K\u00A0", "76543210-K"})
        EXPECT_EQ(dalmiro::run::rut_comparable(rut), plain) << rut;
    EXPECT_NE(dalmiro::run::rut_comparable("78.204.915-2"), plain);
}

// Folios of digits compare by value, whatever their lengths and leading
// zeros; others as texts.
TEST(FolderRules, FoliosCompareByValue) {
    struct Case {
        std::string a, b;
        int order;
    };
    for (const Case& c : std::vector<Case>{{"999", "1000", -1},
                                           {"0999", "1000", -1},
                                           {"1000", "0999", 1},
                                           {"0999", "999", 0},
                                           {"000", "0", 0},
                                           {"9123456799", "9123456701", 1},
                                           {"99999999999999999999", "100000000000000000000", -1},
                                           {"A2", "A10", 1}}) {
        const int got = dalmiro::run::compare_folios(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " vs " << c.b;
    }
}

Declared declared(const std::string& file, const std::string& folio, const std::string& rut, const std::string& periodo,
                  std::vector<std::string> corrects = {}) {
    Declared d{dalmiro::run::Source{file}, folio, rut, periodo, {}, 0};
    if (!corrects.empty()) d.filing = {"Rectificatoria", std::move(corrects)};
    return d;
}

// Of one RUT's declarations of a period, the one whose form corrects another
// replaces it, whatever the folios say; where no form says, the higher folio
// stays, also when it has more digits or the other has leading zeros. Each
// one set aside is named with the one that replaces it.
TEST(FolderRules, TheAmendmentReplacesTheDeclarationsOfItsPeriod) {
    struct Case {
        const char* name;
        std::vector<std::optional<Declared>> declared;
        std::vector<std::optional<std::string>> lines;  // the note of each one set aside
    };
    const std::string aside_999 =
        "Se deja de lado mayo.pdf (folio 999, período 202305): la reemplaza mayo_rect.pdf (folio 1000).";
    const std::vector<Case> cases{
        {"higher folio",
         {declared("mayo.pdf", "999", kRut, "202305"), declared("mayo_rect.pdf", "1000", kRut, "202305")},
         {aside_999, std::nullopt}},
        {"leading zeros",
         {declared("mayo_rect.pdf", "1000", kRut, "202305"), declared("mayo.pdf", "0999", kRut, "202305")},
         {std::nullopt,
          "Se deja de lado mayo.pdf (folio 0999, período 202305): la reemplaza mayo_rect.pdf (folio 1000)."}},
        // The RUT written otherwise is the same taxpayer; an unread file and
        // another period are left alone.
        {"other spelling of the RUT",
         {declared("mayo.pdf", "999", "76543210-k", "202305"), std::nullopt, declared("abril.pdf", "5", kRut, "202304"),
          declared("mayo_rect.pdf", "1000", kRut, "202305")},
         {aside_999, std::nullopt, std::nullopt, std::nullopt}},
        // The form's word counts over the folios: an amendment filed with a
        // lower folio than the declaration it corrects still replaces it.
        {"the form names the folio, higher",
         {declared("sep.pdf", "7993448946", kRut, "202309"),
          declared("sep_rect.pdf", "8037589796", kRut, "202309", {"7993448946"})},
         {"Se deja de lado sep.pdf (folio 7993448946, período 202309): lo rectifica sep_rect.pdf (folio 8037589796).",
          std::nullopt}},
        {"the form names the folio, lower",
         {declared("sep.pdf", "8037589796", kRut, "202309"),
          declared("sep_rect.pdf", "7993448946", kRut, "202309", {"8037589796"})},
         {"Se deja de lado sep.pdf (folio 8037589796, período 202309): lo rectifica sep_rect.pdf (folio 7993448946).",
          std::nullopt}},
        // A chain: the last amendment replaces both.
        {"a chain of amendments",
         {declared("a.pdf", "10", kRut, "202309"), declared("b.pdf", "30", kRut, "202309", {"10"}),
          declared("c.pdf", "20", kRut, "202309", {"30"})},
         {"Se deja de lado a.pdf (folio 10, período 202309): la reemplaza c.pdf (folio 20).",
          "Se deja de lado b.pdf (folio 30, período 202309): lo rectifica c.pdf (folio 20).", std::nullopt}},
        // The same declaration twice is a copy, not an amendment: neither is set aside.
        {"a copy",
         {declared("a.pdf", "10", kRut, "202309"), declared("a copia.pdf", "10", kRut, "202309")},
         {std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notes = dalmiro::run::set_aside_by_amendment(c.declared);
        ASSERT_EQ(notes.size(), c.lines.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].has_value(), c.lines[i].has_value()) << i;
            if (notes[i] && c.lines[i]) {
                EXPECT_EQ(dalmiro::run::describe(*notes[i]), *c.lines[i]);
            }
        }
    }
}

// The folder's RUT is the one most files declare; on a tie the one listed
// first, so that the later-listed file is the odd one, and the tie is told.
TEST(FolderRules, MajorityRutAndTies) {
    struct Case {
        std::vector<std::optional<std::string>> votes;
        std::string rut;
        bool tie;
        bool decided;  // known before the last vote
    };
    const std::vector<Case> cases{
        {{kRut, kOtherRut}, kRut, true, false},
        {{kOtherRut, kRut}, kOtherRut, true, false},
        {{kOtherRut, kRut, "76543210-k"}, kRut, false, false},
        {{std::nullopt, kOtherRut, kRut, kRut, kOtherRut}, kOtherRut, true, false},
        // A, B, B, A: exactly half is no majority; the first listed is the folder's.
        {{kRut, kOtherRut, kOtherRut, kRut}, kRut, true, false},
        {{kRut, kRut, kOtherRut}, kRut, false, true},
        {{"76 543 210-K", kOtherRut, kRut}, "76 543 210-K", false, false},
        {{std::nullopt}, "", false, false},
    };
    for (const Case& c : cases) {
        dalmiro::run::TaxpayerCount count(c.votes.size());
        bool decided_early = false;
        for (std::size_t i = 0; i < c.votes.size(); ++i) {
            if (i + 1 == c.votes.size()) decided_early = count.decided();
            count.add(c.votes[i]);
        }
        EXPECT_EQ(count.taxpayer().rut, c.rut) << c.rut;
        EXPECT_EQ(count.taxpayer().tie, c.tie) << c.rut;
        EXPECT_EQ(decided_early, c.decided) << c.rut;
    }
}

// ---- Several folders in one call --------------------------------------------

// Each folder's workbook is the one a run of that folder alone writes; the
// lines stay grouped by folder; the summary says which succeeded.
TEST_F(FoldersTest, SeveralFoldersOneFailing) {
    const fs::path a = folder("a"), b = folder("b"), c = folder("c");
    for (const fs::path& f : {a, b, c}) {
        write_declaration(f / "enero.pdf", "202301", {{"538", "Débito", "1.900"}, {"142", "Exentas", "7"}});
        write_declaration(f / "febrero.pdf", "202302", {{"538", "Débito", "2.500"}});
    }
    write_file(b / "roto.pdf", "no es un PDF");
    // The same folders run one by one, for comparison.
    std::vector<fs::path> alone;
    for (const fs::path& f : {a, c}) {
        alone.push_back(dir / ("solo_" + f.filename().string()));
        fs::copy(f, alone.back());
        ASSERT_EQ(cli({"run", alone.back().string()}).status, 0);
    }

    const CliResult r = cli({"run", "-j", "2", a.string(), b.string(), c.string()});
    EXPECT_EQ(r.status, 1);
    const auto out = lines_of(r.out);
    // Each folder's lines follow its heading, before the next heading.
    std::vector<std::string> headings;
    for (const auto& l : out)
        if (l.starts_with("Carpeta: ")) headings.push_back(l);
    EXPECT_EQ(headings,
              (std::vector<std::string>{"Carpeta: " + a.string(), "Carpeta: " + b.string(), "Carpeta: " + c.string()}));
    const auto at = [&](const std::string& line) { return std::find(out.begin(), out.end(), line) - out.begin(); };
    EXPECT_LT(at("Carpeta: " + a.string()), at("Archivo generado: Kestrova.xlsx"));
    EXPECT_LT(at("Archivo generado: Kestrova.xlsx"), at("Carpeta: " + b.string()));
    const std::vector<std::string> tail(out.end() - 4, out.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{
                  "Resumen: 2 de 3 carpetas terminadas con éxito.", "  " + a.string() + ": con éxito (Kestrova.xlsx)",
                  "  " + b.string() +
                      ": con error: roto.pdf: No es un PDF (su contenido es de otro tipo de archivo): sáquelo de la "
                      "carpeta.",
                  "  " + c.string() + ": con éxito (Kestrova.xlsx)"}));
    EXPECT_TRUE(r.err.starts_with("Fallo en proceso: Fallo en roto.pdf: ")) << r.err;

    for (std::size_t i = 0; i < 2; ++i) {
        const fs::path f = i == 0 ? a : c;
        const auto diffs = dalmiro::testing::diff_workbooks(dalmiro::workbook::load(alone[i] / "Kestrova.xlsx"),
                                                            dalmiro::workbook::load(f / "Kestrova.xlsx"));
        EXPECT_TRUE(diffs.empty()) << f << ::testing::PrintToString(diffs);
    }
    if (fs::exists(b / "Kestrova.xlsx")) {
        const auto names = sheet_names(b / "Kestrova.xlsx");
        EXPECT_EQ(std::count(names.begin(), names.end(), "Detalle"), 0) << "no Detalle after a failure";
    }
}

// Status 3 is for a call in which no folder had a PDF. One good folder beside an empty or missing
// one gives 1, so a partly successful call is not taken for an empty one.
TEST_F(FoldersTest, ExitStatusOfSeveralFolders) {
    const fs::path empty1 = folder("vacia1"), empty2 = folder("vacia2"), good = folder("buena");
    month(good / "enero.pdf", "202301");
    struct Case {
        std::vector<std::string> folders;
        int status;
    };
    for (const Case& c : {Case{{empty1.string(), empty2.string()}, 3}, Case{{good.string(), empty1.string()}, 1},
                          Case{{good.string(), (dir / "no_existe").string()}, 1}}) {
        // Check goes first for each set of folders. The good folder is used again in the third
        // case, by then with the workbook of the earlier run in it, which must not change the
        // status.
        for (const char* command : {"check", "run"}) {
            std::vector<std::string> args{command};
            args.insert(args.end(), c.folders.begin(), c.folders.end());
            EXPECT_EQ(cli(args).status, c.status) << ::testing::PrintToString(args);
        }
    }
}

// ---- Export -----------------------------------------------------------------

// Split one CSV record of RFC 4180 text from `pos`; moves `pos` past its CRLF.
std::vector<std::string> csv_record(const std::string& text, std::size_t& pos) {
    // Starts with one empty field, because a record has one field more than it has commas: "a,"
    // gives "a" and an empty text.
    std::vector<std::string> fields(1);
    bool quoted = false;
    while (pos < text.size()) {
        const char ch = text[pos++];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, and the second is skipped by moving
            // `pos`. A single quote ends the quoted part. Thus "x ""y""" in a record reads as x
            // "y".
            if (ch == '"' && pos < text.size() && text[pos] == '"')
                fields.back() += text[pos++];
            else if (ch == '"')
                quoted = false;
            else
                fields.back() += ch;
        } else if (ch == '"') {
            // Opens a quoted part, in which commas and line breaks belong to the field.
            quoted = true;
        } else if (ch == ',') {
            fields.emplace_back();
        } else if (ch == '\r' && pos < text.size() && text[pos] == '\n') {
            // Steps over the line feed, so the next call starts at the next record. A carriage
            // return or line feed that is not part of such a pair stays in the field.
            ++pos;
            break;
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

// A row comes back whole from its CSV line, a glosa with line breaks as one
// field, and its amount reads as the same text in CSV and in JSON, however
// many digits it has.
TEST(ExportTable, OneRecordPerRowAndOneAmountText) {
    struct Case {
        std::optional<std::string> glosa;
        std::string valor;
        std::string amount;  // the text both forms print; empty for none
    };
    const std::vector<Case> cases{
        {"Débito\nfiscal", "1.234", "1234"},
        {"línea\r\notra, \"citada\"", "-2.500", "-2500"},
        {"retorno\rsolo", "5", "5"},
        {std::nullopt, "7", "7"},
        {"Monto", "9.007.199.254.740.993", "9007199254740992"},
        {"Monto", "1.234.567.890.123.456.789.012.345", "1234567890123456824475648"},
        {"Monto", "-1.234.567.890.123.456.789.012.345", "-1234567890123456824475648"},
        {"Nota", "N/A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valor);
        const dalmiro::cli::ExportRow row{
            "carpeta", "enero.pdf", kRut,    "202301", "9123456701",
            "derecha", "538",       c.glosa, c.valor,  dalmiro::f29::parse_amount(c.valor)};
        const std::string line = dalmiro::cli::csv_line(row);
        std::size_t pos = 0;
        const std::vector<std::string> fields = csv_record(line, pos);
        EXPECT_EQ(pos, line.size()) << "one record";
        ASSERT_EQ(fields.size(), 14u) << line;
        EXPECT_EQ(fields[7], c.glosa.value_or(""));
        EXPECT_EQ(fields[9], c.amount);
        // A line break of any kind, a lone CR too, only inside quotes (RFC 4180).
        if (c.glosa && c.glosa->find_first_of("\r\n") != std::string::npos) {
            EXPECT_EQ(fields[7], c.glosa);
            EXPECT_NE(line.find(",\"" + c.glosa->substr(0, c.glosa->find_first_of("\r\n"))), std::string::npos) << line;
        }

        const std::string json = dalmiro::cli::json_line(row);
        const auto parsed = nlohmann::json::parse(json);
        if (c.glosa) {
            EXPECT_EQ(parsed["glosa"], *c.glosa);
        } else {
            EXPECT_TRUE(parsed["glosa"].is_null()) << json;
        }
        const std::string member = "\"amount\":";
        const std::size_t at = json.rfind(member);
        ASSERT_NE(at, std::string::npos) << json;
        const std::size_t from = at + member.size();
        EXPECT_EQ(json.substr(from, json.find(',', from) - from), c.amount.empty() ? "null" : c.amount);
    }
}

// The export's rows are the period sheets' rows, and its amounts are the
// Detalle sheet's figures for the codes it shows.
TEST_F(FoldersTest, ExportMatchesThePeriodSheets) {
    const fs::path d = folder("export");
    write_declaration(d / "enero.pdf", "202301",
                      {{"538", "Débito, \"fiscal\"", "1.234.567"}, {"142", "Ventas exentas", "1.234,5"}},
                      {{"020", "", "10.000"}, {"999", "Nota", "N/A"}}, "9123456701");
    write_declaration(d / "febrero.pdf", "202302", {{"538", "Débito", "-2.500"}}, {{"538", "Otra", "1"}}, "9123456702");
    write_declaration(d / "roto.tmp", "202303");
    write_file(d / "roto.pdf", dalmiro::testing::file_bytes(d / "roto.tmp").substr(0, 30));
    fs::remove(d / "roto.tmp");

    const CliResult csv = cli({"export", "-o", (dir / "filas.csv").string(), d.string()});
    EXPECT_EQ(csv.status, 1) << "a PDF failed";
    EXPECT_TRUE(csv.err.starts_with("Fallo en roto.pdf: ")) << csv.err;
    const std::string text = dalmiro::testing::file_bytes(dir / "filas.csv");
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF")) << "UTF-8 with BOM";
    std::size_t pos = 3;
    EXPECT_EQ(csv_record(text, pos),
              (std::vector<std::string>{"folder", "file", "rut", "periodo", "folio", "half", "codigo", "glosa", "valor",
                                        "amount", "page", "tipo", "corrige_folios", "source"}));
    EXPECT_NE(text.find(",\"Débito, \"\"fiscal\"\"\",1.234.567,1234567,,,,texto\r\n"), std::string::npos) << text;

    // The same rows as JSON lines, by file.
    const CliResult jsonl = cli({"export", "--json", d.string()});
    EXPECT_EQ(jsonl.status, 1);
    std::map<std::string, std::vector<nlohmann::json>> by_period;
    std::size_t csv_rows = 0;
    for (const auto& line : lines_of(jsonl.out)) {
        const auto row = nlohmann::json::parse(line);
        by_period[row["periodo"]].push_back(row);
        const auto fields = csv_record(text, pos);
        ++csv_rows;
        EXPECT_EQ(fields[1], row["file"]);
        EXPECT_EQ(fields[6], row["codigo"]);
        EXPECT_EQ(fields[8], row["valor"]);
        EXPECT_EQ(fields[9], row["amount"].is_null() ? "" : row["amount"].dump());
    }
    EXPECT_EQ(csv_rows, 6u);
    EXPECT_EQ(pos, text.size());

    fs::remove(d / "roto.pdf");
    ASSERT_EQ(cli({"run", d.string()}).status, 0);
    const auto book = dalmiro::workbook::load(d / "Kestrova.xlsx");
    const dalmiro::workbook::Sheet& detalle = *book.find("Detalle");
    int detalle_row = 2;  // one row per period, in calendar order
    for (const auto& [periodo, rows] : by_period) {
        // The period sheet holds the same rows (besides Folio, RUT and Periodo).
        const dalmiro::workbook::Sheet& sheet = *book.find(periodo);
        std::multiset<std::string> in_sheet, exported;
        for (int r = 1; r < sheet.row_count(); ++r) {
            const auto* code = sheet.find(r, 0);
            const std::string codigo = code->kind == dalmiro::workbook::Cell::Kind::number
                                           ? std::to_string(static_cast<long long>(code->number))
                                           : code->text;
            if (codigo == "Folio" || codigo == "RUT" || codigo == "Periodo") continue;
            const auto* glosa = sheet.find(r, 2);
            in_sheet.insert(codigo + "|" + sheet.find(r, 1)->text + "|" + (glosa ? glosa->text : ""));
        }
        for (const auto& row : rows)
            exported.insert(std::to_string(std::stoll(row["codigo"].get<std::string>())) + "|" +
                            row["valor"].get<std::string>() + "|" +
                            (row["glosa"].is_null() ? "" : row["glosa"].get<std::string>()));
        EXPECT_EQ(in_sheet, exported) << periodo;

        // Each code the Detalle sheet shows, as the first exported row of that code.
        for (std::size_t col = 0; col < dalmiro::report::detalle_codes.size(); ++col) {
            const auto first = std::find_if(rows.begin(), rows.end(), [&](const nlohmann::json& row) {
                return std::stoi(row["codigo"].get<std::string>()) ==
                       std::stoi(std::string(dalmiro::report::detalle_codes[col]));
            });
            if (first == rows.end()) continue;
            const auto* cell = detalle.find(detalle_row, static_cast<int>(col) + 1);
            ASSERT_NE(cell, nullptr) << periodo << " " << dalmiro::report::detalle_codes[col];
            if ((*first)["amount"].is_null()) {
                EXPECT_EQ(cell->text, (*first)["valor"]);
            } else {
                EXPECT_EQ(cell->number, (*first)["amount"].get<double>())
                    << periodo << " " << dalmiro::report::detalle_codes[col];
            }
        }
        ++detalle_row;
    }
}

}  // namespace
