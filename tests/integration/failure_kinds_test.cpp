// One folder per kind of failure: the run's failure and the check's finding
// carry the same kind, told apart by the kind itself, never by a message, and
// say it in the same sentence.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "recording_listener.hpp"
#include "run/failure.hpp"
#include "run/folder_check.hpp"
#include "run/folders.hpp"
#include "run/job.hpp"
#include "run/messages.hpp"
#include "support/declarations.hpp"
#include "support/pdf_builder.hpp"
#include "support/sii_documents.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using dalmiro::run::FailureKind;
using dalmiro::testing::PdfBuilder;
using dalmiro::testing::write_declaration;
using dalmiro::testing::write_file;

namespace {

#ifndef _WIN32
// While it lives, no file of the process grows past `bytes`: a full disk.
class FileSizeLimit {
public:
    // The old limit and signal handler are read before either is changed, because the destructor
    // puts both back. Both belong to the whole process, so an object of this class should live in
    // a narrow scope.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        // Ignored before the limit drops: the signal's default action ends the process, which
        // would take the whole test program with it.
        handler_ = signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
        // The soft limit alone goes down; keeping the hard limit as it was is what lets an
        // unprivileged process raise the soft one again in the destructor.
        const rlimit limit{bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in this order so that the signal is still ignored while the low limit stands.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        signal(SIGXFSZ, handler_);
    }
    // A copy would restore the limit a second time, perhaps while another object still needs it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*handler_)(int) = SIG_DFL;
};
#endif

struct KindCase {
    const char* name;
    std::function<void(const fs::path& folder)> make;
    dalmiro::run::FailureKind kind;
    bool full_disk = false;  // the run's workbook cannot be written, which the check cannot see
};

// GoogleTest finds this overload by argument type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

std::string code(dalmiro::run::FailureKind kind) { return dalmiro::run::failure_code(kind); }

std::vector<KindCase> cases() {
    const auto one_page = [](const fs::path& path, const std::string& text) {
        PdfBuilder().page().text(30, 100, text, 11).save(path);
    };
    std::vector<KindCase> c{
        {"empty_file", [](const fs::path& d) { write_file(d / "vacio.pdf", ""); },
         dalmiro::run::FailureKind::empty_file},
        {"not_pdf", [](const fs::path& d) { write_file(d / "nota.pdf", "Esto es una nota.\n"); },
         dalmiro::run::FailureKind::not_pdf},
        {"folder_named_pdf", [](const fs::path& d) { fs::create_directory(d / "carpeta.pdf"); },
         dalmiro::run::FailureKind::not_pdf},
        {"password",
         [](const fs::path& d) {
             PdfBuilder pdf;
             pdf.page().text(420, 40, "FOLIO [07] 9123456701");
             pdf.save(d / "clave.pdf", PdfBuilder::Protection::user_password);
         },
         dalmiro::run::FailureKind::password},
        {"no_text_layer", [](const fs::path& d) { PdfBuilder().image_page().save(d / "escaneo.pdf"); },
         dalmiro::run::FailureKind::no_text_layer},
        {"download_error_page",
         [=](const fs::path& d) { one_page(d / "F29.pdf", "Ha ocurrido un Error al generar documento PDF"); },
         dalmiro::run::FailureKind::download_error_page},
        {"download_error_page_saved_as_web_page",
         [](const fs::path& d) {
             write_file(d / "F29.pdf",
                        "<html><body><p>Ha ocurrido un Error al generar\ndocumento PDF</p></body></html>");
         },
         dalmiro::run::FailureKind::download_error_page},
        {"no_declaration",
         [=](const fs::path& d) { one_page(d / "carta.pdf", "Estimado cliente: adjunto la factura."); },
         dalmiro::run::FailureKind::no_declaration},
        // A download cut short: it starts as a PDF, and MuPDF cannot read it
        // without repairing it.
        {"damaged",
         [](const fs::path& d) {
             write_declaration(d / "entero.tmp", "202301");
             const std::string bytes = dalmiro::testing::file_bytes(d / "entero.tmp");
             fs::remove(d / "entero.tmp");
             write_file(d / "cortado.pdf", bytes.substr(0, 20) + std::string(200, '\0'));
         },
         dalmiro::run::FailureKind::damaged},
        // A page tree promising a page it does not hold.
        {"unreadable",
         [](const fs::path& d) {
             write_file(d / "arbol.pdf",
                        "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                        "2 0 obj\n<< /Type /Pages /Kids [] /Count 1 >>\nendobj\n"
                        "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n"
                        "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n110\n%%EOF\n");
         },
         dalmiro::run::FailureKind::unreadable},
        // The rule between Código and Glosa of one row is missing: the form's
        // text shows the line, no table gives it.
        {"lost_lines",
         [](const fs::path& d) {
             dalmiro::testing::SiiForm form = dalmiro::testing::sample_form("202301", "7737552356");
             form.code_merged_with_glosa = {"511"};
             dalmiro::testing::sii_form_pdf(form).save(d / "F29 enero.pdf");
         },
         dalmiro::run::FailureKind::lost_lines},
        // Of two files, the second in the listing is the one out of place:
        // the run writes the first, the check counts the first as the folder's.
        {"other_taxpayer",
         [](const fs::path& d) {
             write_declaration(d / "a.pdf", "202301", {}, {}, "9123456701", "76.543.210-K");
             write_declaration(d / "b.pdf", "202302", {}, {}, "9123456702", "78.204.915-2");
         },
         dalmiro::run::FailureKind::other_taxpayer},
        {"duplicate_period",
         [](const fs::path& d) {
             write_declaration(d / "a.pdf", "202305", {}, {}, "9123456701");
             write_declaration(d / "b.pdf", "202305", {}, {}, "9123456799");
         },
         dalmiro::run::FailureKind::duplicate_period},
        {"bad_period",
         [](const fs::path& d) {
             // Outside the corner, so only the whole-page search finds it, digits and all.
             PdfBuilder pdf;
             pdf.page()
                 .text(30, 300, "FOLIO [07] 9123456701 RUT [03] 76.543.210-K", 9)
                 .text(30, 320, "PERIODO [15] 2023010000000000000000000000000000", 9);
             pdf.save(d / "largo.pdf");
         },
         dalmiro::run::FailureKind::bad_period},
        {"bad_text",
         [](const fs::path& d) {
             // A glosa whose font gives its second letter as U+0001, a
             // control character that no workbook holds.
             PdfBuilder pdf;
             pdf.page()
                 .text(420, 40, "FOLIO [07] 9123456701", 9)
                 .text(420, 55, "RUT [03] 76.543.210-K", 9)
                 .text(420, 70, "PERIODO [15] 202301", 9)
                 .font("Control",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                       "/BaseEncoding /WinAnsiEncoding /Differences [1 /uni0001] >> >>");
             dalmiro::testing::draw_code_table(pdf, 316, 180, {{"538", "", "1.900"}});
             pdf.raw("BT /Control 8 Tf 1 0 0 1 359 585 Tm (D\\001bito) Tj ET");
             pdf.save(d / "control.pdf");
         },
         dalmiro::run::FailureKind::bad_text},
    };
#ifndef _WIN32
    // Neither opened nor looked into: the check once blocked on a pipe.
    c.push_back({"pipe_named_pdf", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "F29.pdf").c_str(), 0600), 0); },
                 dalmiro::run::FailureKind::not_pdf});
    c.push_back({"workbook_write", [](const fs::path& d) { write_declaration(d / "F29.pdf", "202301"); },
                 dalmiro::run::FailureKind::workbook_write, true});
#endif
    return c;
}

class FailureKinds : public ::testing::TestWithParam<KindCase> {
protected:
    // Must stay above `dir`, which is initialised from it: members are built in order of
    // declaration.
    dalmiro::testing::TempDir temp_{"dalmiro-kinds"};
    const fs::path& dir = temp_.path();
};

TEST_P(FailureKinds, TheRunAndTheCheckTellTheSameKindInTheSameSentence) {
    const KindCase& c = GetParam();
    c.make(dir);
    const dalmiro::run::FolderCheck check = dalmiro::run::check_folder(dir.string(), {});
    dalmiro::testing::RecordingListener listener;
    {
#ifndef _WIN32
        std::optional<FileSizeLimit> full;
        if (c.full_disk) full.emplace(1024);
#endif
        dalmiro::run::run_folder(dir.string(), listener);
    }

    ASSERT_EQ(listener.failures.size(), 1u) << ::testing::PrintToString(listener.events);
    const dalmiro::run::Failure& run = listener.failures.front();
    EXPECT_EQ(code(run.kind), dalmiro::run::failure_code(c.kind));
    std::vector<const dalmiro::run::EntryCheck*> stopped;
    for (const dalmiro::run::EntryCheck& entry : check.entries)
        if (entry.failure) stopped.push_back(&entry);
    if (c.full_disk) {
        EXPECT_TRUE(stopped.empty()) << "the check writes nothing: a workbook that cannot be written escapes it";
        return;
    }
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(code(stopped[0]->failure->kind), code(run.kind));
    EXPECT_EQ(stopped[0]->failure->source, stopped[0]->source);
    EXPECT_EQ(run.source, stopped[0]->source) << "both stop at the same file";
    EXPECT_EQ(dalmiro::run::run_error_text(run),
              "Fallo en proceso: Fallo en " + run.source.file + ": " + stopped[0]->message());
}

INSTANTIATE_TEST_SUITE_P(OnePerKind, FailureKinds, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
