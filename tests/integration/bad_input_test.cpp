// Bad input of every kind through a whole run of the command line: the
// message shown, the exit status and the workbook left behind.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/declarations.hpp"
#include "support/pdf_builder.hpp"
#include "support/process.hpp"
#include "text/utf8_path.hpp"
#include "workbook/model.hpp"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string_view>

namespace fs = std::filesystem;
using dalmiro::testing::PdfBuilder;
using dalmiro::testing::write_declaration;
using dalmiro::testing::write_file;

namespace {

void identity_on_page_two(const fs::path& path) {
    PdfBuilder pdf;
    // Text without folio, RUT or period, so the first page cannot be taken for a declaration.
    pdf.page().text(30, 100, "Sin identidad en esta página");
    pdf.page()
        .text(420, 40, "FOLIO [07] 9123456701")
        .text(420, 55, "RUT [03] 76.543.210-K")
        .text(420, 70, "PERIODO [15] 202301");
    pdf.save(path);
}

void period_too_long_for_a_sheet(const fs::path& path) {
    // Outside the corner, so only the whole-page search finds it, digits and all.
    PdfBuilder pdf;
    // Excel allows a sheet name 31 characters at most, so a period that keeps all these digits
    // cannot name a sheet and the run has to report it instead of writing a broken workbook.
    pdf.page()
        .text(30, 300, "FOLIO [07] 9123456701 RUT [03] 76.543.210-K", 9)
        .text(30, 320, "PERIODO [15] 2023010000000000000000000000000000", 9);
    pdf.save(path);
}

void many_pages(const fs::path& path) {
    PdfBuilder pdf;
    pdf.page()
        .text(420, 40, "FOLIO [07] 9123456701")
        .text(420, 55, "RUT [03] 76.543.210-K")
        .text(420, 70, "PERIODO [15] 202301");
    // Starts at 1 because the identity page is already there: 1999 further pages make 2000. None
    // of them repeats the identity, so the whole file is expected to give a single period.
    for (int i = 1; i < 2000; ++i) {
        // Three columns and two rows: the header between 100 and 116 and one code line between 116
        // and 132. The codes run from 100 to 599 and repeat every 500 pages, while the value is
        // the page's own counter.
        pdf.page()
            .grid({330, 370, 520, 590}, {100, 116, 132})
            .text(333, 111, "Código", 8)
            .text(373, 111, "Glosa", 8)
            .text(523, 111, "Valor", 8)
            .text(333, 127, std::to_string(100 + i % 500), 8)
            .text(373, 127, "Linea", 8)
            .text(523, 127, std::to_string(i), 8);
    }
    pdf.save(path);
}

void ten_thousand_lines(const fs::path& path) {
    std::string ops = "0.1 w\n";
    for (int i = 0; i < 10000; ++i) {
        // Scatters 2 pt strokes over the right half of the page, where code lists are drawn: x
        // from 310 to 599, y from 100 to 699. The first is "310 100 m 312 100 l S". The two steps
        // repeat after 290 and 600 strokes, together only after 17400, so all ten thousand start
        // at different points.
        const int x = 310 + (i * 7) % 290, y = 100 + (i * 13) % 600;
        ops += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 2) + " " + std::to_string(y) +
               " l S\n";
    }
    PdfBuilder pdf;
    // The identity is printed besides the strokes, so the file is a valid declaration and the run
    // must get through the noise and succeed, not merely fail cleanly.
    pdf.page()
        .text(420, 40, "FOLIO [07] 9123456701")
        .text(420, 55, "RUT [03] 76.543.210-K")
        .text(420, 70, "PERIODO [15] 202301")
        .raw(ops);
    pdf.save(path);
}

// One run of the command line: make fills an empty folder, the program runs on it, and the other
// fields say what must be seen afterwards.
struct Case {
    std::string name;
    std::function<void(const fs::path& folder)> make;
    int exit_status;
    std::string message;  // the last line printed; a trailing "…" means "starts with"
    // Names are compared in order. A failing run can still leave a workbook behind, as the case of
    // two PDFs of one period does.
    std::vector<std::string> sheets;  // sheets of the workbook left behind; empty: no workbook
    bool needs_non_root = false;  // permissions do not stop root
};

// GoogleTest finds this by the type's namespace and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A page tree promising a page it does not hold, in a file whose cross-reference
// table is sound (MuPDF repairs nothing: only the page tree is wrong).
constexpr std::string_view kEmptyPageTree =
    "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "2 0 obj\n<< /Type /Pages /Kids [] /Count 1 >>\nendobj\n"
    "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n"
    "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n110\n%%EOF\n";

// Encrypted by a security handler that no reader knows.
constexpr std::string_view kUnknownEncryption =
    "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "2 0 obj\n<< /Type /Pages /Kids [] /Count 1 >>\nendobj\n3 0 obj\n<< /Filter /OtraClave /V 9 >>\nendobj\n"
    "trailer\n<< /Root 1 0 R /Encrypt 3 0 R /ID [<00> <00>] >>\n%%EOF\n";

std::vector<Case> cases() {
    // What a successful run for this period leaves: the detail sheet followed by one sheet named
    // after the period.
    const std::vector<std::string> year{"Detalle", "202301"};
    return {
        {"zero_byte_pdf",
         [](const fs::path& d) { write_file(d / "vacio.pdf", ""); },
         1,
         "Fallo en proceso: Fallo en vacio.pdf: El archivo está vacío (0 bytes): descárguelo de nuevo del SII.",
         {}},
        {"text_file_named_PDF",
         [](const fs::path& d) { write_file(d / "nota.PDF", "Esto es una nota.\n"); },
         1,
         "Fallo en proceso: Fallo en nota.PDF: No es un PDF (su contenido es de otro tipo de archivo): sáquelo de la "
         "carpeta.",
         {}},
        {"truncated_pdf",
         [](const fs::path& d) {
             // Built under another extension and removed again, so the folder ends with the cut
             // file alone. A leftover entero.tmp would fail the check for stray files at the end
             // of the test.
             write_declaration(d / "entero.tmp", "202301");
             const std::string bytes = dalmiro::testing::file_bytes(d / "entero.tmp");
             // Keeps the first third. A PDF's trailer and the pointer to its cross-reference table
             // stand at the end, so both are lost.
             write_file(d / "cortado.pdf", bytes.substr(0, bytes.size() / 3));
             fs::remove(d / "entero.tmp");
         },
         1,
         "Fallo en proceso: Fallo en cortado.pdf: El PDF está dañado …",
         {}},
        {"broken_page_tree",
         [](const fs::path& d) { write_file(d / "arbol.pdf", kEmptyPageTree); },
         1,
         "Fallo en proceso: Fallo en arbol.pdf: El PDF está dañado y no se puede leer (…",
         {}},
        {"unknown_encryption",
         [](const fs::path& d) { write_file(d / "cifrado.pdf", kUnknownEncryption); },
         1,
         "Fallo en proceso: Fallo en cifrado.pdf: El PDF está dañado y no se puede leer (…",
         {}},
#ifndef _WIN32
        // A pipe nobody writes to would block the opening for ever, a device
        // keep MuPDF reading: neither is opened. (POSIX: named pipes and
        // devices in a folder.)
        {"pipe_named_pdf",
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "F29.pdf").c_str(), 0600), 0); },
         1,
         "Fallo en proceso: Fallo en F29.pdf: No es un archivo común (es una tubería o un dispositivo), no un PDF: "
         "sáquelo de la carpeta.",
         {}},
        {"device_named_pdf",
         [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "F29.pdf"); },
         1,
         "Fallo en proceso: Fallo en F29.pdf: No es un archivo común (es una tubería o un dispositivo), no un PDF: "
         "sáquelo de la carpeta.",
         {}},
#endif
        {"password_pdf",
         [](const fs::path& d) {
             // The identity is on the page, but the password needed to open the file keeps the
             // reader from it, so the message must be about the password and not about missing
             // data.
             PdfBuilder pdf;
             pdf.page().text(420, 40, "FOLIO [07] 9123456701");
             pdf.save(d / "clave.pdf", PdfBuilder::Protection::user_password);
         },
         1,
         "Fallo en proceso: Fallo en clave.pdf: El PDF está protegido con contraseña: descárguelo de nuevo del SII o "
         "guárdelo sin contraseña.",
         {}},
        // A page of nothing but a white image: OCR finds no form on it.
        {"image_only_pdf",
         [](const fs::path& d) { PdfBuilder().image_page().save(d / "escaneo.pdf"); },
         1,
         "Fallo en proceso: Fallo en escaneo.pdf: No tiene texto, y su imagen no es la de un F29 (parece una foto o "
         "una página en blanco): sáquelo de la carpeta.",
         {}},
        // A later page showing the identity box is a declaration of its own;
        // the first page, holding no code list, belongs to none.
        {"identity_only_on_page_two", [](const fs::path& d) { identity_on_page_two(d / "p2.pdf"); }, 0,
         "Archivo generado: Kestrova.xlsx", year},
        {"folder_named_pdf",
         [](const fs::path& d) { fs::create_directory(d / "carpeta.pdf"); },
         1,
         "Fallo en proceso: Fallo en carpeta.pdf: Es una carpeta, no un archivo PDF: sáquela de la carpeta.",
         {}},
        {"two_pdfs_of_one_period",
         [](const fs::path& d) {
             // Same period, different folio, so the second is no copy of the first and the run
             // cannot choose between them. The period's sheet is still expected, without the
             // detail sheet and with exit status 1. The message stops before the file name, so the
             // test does not settle which of the two is reported.
             write_declaration(d / "a.pdf", "202301");
             write_declaration(d / "b.pdf", "202301", {}, {}, "9123456799");
         },
         1,
         "Fallo en proceso: Fallo en …",
         {"202301"}},
        {"unreadable_pdf",
         [](const fs::path& d) {
             write_declaration(d / "cerrado.pdf", "202301");
             // The folder is opened to everybody because the program may run as another user. It
             // must be the file that refuses the reading, not the way to it.
             fs::permissions(d, fs::perms::all);
             fs::permissions(d / "cerrado.pdf", fs::perms::none);
         },
         1,
         "Fallo en proceso: Fallo en cerrado.pdf: No hay permiso para leer el archivo: pida acceso a quien lo tenga, o "
         "cópielo a una carpeta suya.",
         {},
         true},
        {"read_only_folder",
         [](const fs::path& d) {
             write_declaration(d / "F29.pdf", "202301");
             // Reading and entering stay allowed, so the PDF is read as usual and the failure
             // comes when the workbook is saved.
             fs::permissions(
                 d, fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write));
         },
         1,
         "Fallo en proceso: No se pudo guardar el libro Kestrova.xlsx: …",
         {},
         true},
        {"period_not_a_sheet_name",
         [](const fs::path& d) { period_too_long_for_a_sheet(d / "largo.pdf"); },
         1,
         "Fallo en proceso: …",
         {}},
        {"two_thousand_pages", [](const fs::path& d) { many_pages(d / "grande.pdf"); }, 0,
         "Archivo generado: Kestrova.xlsx", year},
        {"ten_thousand_tiny_lines", [](const fs::path& d) { ten_thousand_lines(d / "lineas.pdf"); }, 0,
         "Archivo generado: Kestrova.xlsx", year},
        {"path_with_spaces_accents_and_quotes",
         [](const fs::path& d) {
#ifdef _WIN32
             // A u8 literal is taken as UTF-8 whatever the system's code page, so the accents and
             // the dash reach the file system intact.
             const fs::path inner = d / u8"Declaraciones 2023 'año' — final";  // Windows forbids '"' in names
#else
             const fs::path inner = d / "Declaraciones 2023 'año' \"final\"";
#endif
             // The test body runs on this inner folder instead of the outer one, because its name
             // does not end in .pdf.
             fs::create_directory(inner);
             write_declaration(inner / "F29 enero.pdf", "202301");
         },
         0, "Archivo generado: Kestrova.xlsx", year},
    };
}

class BadInput : public ::testing::TestWithParam<Case> {
protected:
    dalmiro::testing::TempDir temp_{"dalmiro-bad"};
    // Taken from temp_, so it must stay declared after it.
    fs::path dir = temp_.path();
    // Opens again what a case made unreadable, so that temp_ can remove it.
    void TearDown() override {
        // Errors go into ec and are ignored: this is cleaning up, and a failure here should not
        // hide the result of the test.
        std::error_code ec;
        // The folder comes before its entries, since a folder that cannot be entered cannot be
        // listed either.
        fs::permissions(dir, fs::perms::owner_all, ec);
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, ec);
    }
};

TEST_P(BadInput, ClearMessageAndNothingLost) {
    const Case& c = GetParam();
    // Permissions do not stop root: those cases run as the unprivileged
    // user "nobody" instead.
    std::string run_as;
#ifdef _WIN32
    if (c.needs_non_root) GTEST_SKIP() << "the case takes POSIX permission bits away, which Windows does not have";
#else
    if (c.needs_non_root && geteuid() == 0) {
        // A trial run without arguments, for which the command line gives status 2. Another status
        // means that setpriv is absent or that this user cannot start the program, and the case is
        // skipped because its result would say nothing about the message.
        if (dalmiro::testing::run_program("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", DALMIRO_CLI},
                                          true)
                .exit_status != 2)
            GTEST_SKIP() << "cannot run the command line as an unprivileged user here";
        // Goes in front of the command, hence the space at its end. It stays empty when the test
        // does not run as root, and the program then runs as the current user.
        run_as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
#endif
    // Done after the skips, so a skipped case creates no files.
    c.make(dir);
    fs::path folder = dir;
    // Cases that make a folder of their own are run on it. A folder whose name ends in .pdf is
    // itself the bad input, so it stays inside the folder that is run.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory() && e.path().extension() != ".pdf") folder = e.path();

    const auto r =
        dalmiro::testing::run_program(DALMIRO_CLI, {"run", dalmiro::text::utf8_from_path(folder)}, true, run_as);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.output;
    std::string last = r.output;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    // Takes what follows the last line break, or everything when there is none: "a\nb\n" first
    // loses its final break and then gives "b". Without that trimming the last line would come out
    // empty.
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    RecordProperty("message", last);
    std::cout << "[ message  ] " << last << '\n';
    const std::string ellipsis = "…";
    if (c.message.ends_with(ellipsis)) {
        // The ellipsis is a single character but several bytes in UTF-8, so its size is taken from
        // the string and not assumed to be 1.
        const std::string prefix = c.message.substr(0, c.message.size() - ellipsis.size());
        EXPECT_TRUE(last.starts_with(prefix)) << "got: " << last;
        // The prefix alone would satisfy the check above. Something must follow it, because the
        // open part is where the reason or the file name stands.
        EXPECT_GT(last.size(), prefix.size()) << "no reason after the prefix";
    } else {
        EXPECT_EQ(last, c.message);
    }

    const fs::path book = folder / "Kestrova.xlsx";
    if (c.sheets.empty()) {
        // A run that failed before it had anything to save must not leave an empty or half-written
        // workbook.
        EXPECT_FALSE(fs::exists(book));
    } else {
        // Stops here when the file is absent, since load below needs it.
        ASSERT_TRUE(fs::exists(book));
        std::vector<std::string> names;
        for (const auto& s : dalmiro::workbook::load(book).sheets) names.push_back(s.name);
        EXPECT_EQ(names, c.sheets);
    }
    // Nothing but the workbook is ever left in the folder.
    for (const auto& e : fs::directory_iterator(folder)) {
        // Looks at the folder itself, not below it. The inputs are allowed in both spellings of
        // the extension because one case is named nota.PDF. Whatever else turns up, such as a
        // temporary file of the saving, fails the test.
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "Kestrova.xlsx" || e.path().extension() == ".pdf" || e.path().extension() == ".PDF")
            << "left behind: " << name;
    }
}

// The case name becomes part of the test's name, so it may hold only ASCII letters, digits and
// underscores and must not occur twice.
INSTANTIATE_TEST_SUITE_P(WholeRun, BadInput, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace

namespace {

// A folder where no workbook can be written does not pass the check: the run
// would fail there, so the check names it before anything is read in vain.
TEST(CheckWritable, AReadOnlyFolderIsAProblemOfTheFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "the case takes POSIX permission bits away, which Windows does not have";
#else
    std::string run_as;
    if (geteuid() == 0) {
        // Root would write into the folder in spite of its permissions, so the check has to run as
        // another user. The trial run shows first whether that is possible here.
        if (dalmiro::testing::run_program("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", DALMIRO_CLI},
                                          true)
                .exit_status != 2)
            GTEST_SKIP() << "cannot run the command line as an unprivileged user here";
        run_as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    dalmiro::testing::TempDir temp{"dalmiro-readonly"};
    const fs::path folder = temp.path() / "solo lectura";
    fs::create_directories(folder);
    // Written while the folder still allows it; its permissions are taken away further down.
    write_declaration(folder / "F29.pdf", "202301");
    // The outer folder is opened so that the other user can get through to the inner one, whose
    // missing write permission is the thing under test.
    fs::permissions(temp.path(), fs::perms::all);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto r = dalmiro::testing::run_program(DALMIRO_CLI, {"check", folder.string()}, true, run_as);
    // Given back right after the run and before the checks, so that temp can remove the folder
    // however they turn out.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(r.exit_status, 1) << r.output;
    EXPECT_NE(r.output.find("No se puede escribir el Excel en la carpeta " + folder.string()), std::string::npos)
        << r.output;
    // The one problem is the folder's: the PDF itself is sound and is still counted.
    EXPECT_NE(r.output.find("1 PDF, 1 problema."), std::string::npos) << r.output;
    // The sentence that declares the folder ready must be absent, because a message naming the
    // problem would be of little use beside it.
    EXPECT_EQ(r.output.find("lista para procesar"), std::string::npos) << r.output;
#endif
}

}  // namespace
