// dalmiro-cli check FOLDER...: every PDF of each folder read and judged as a
// run would, one line per declaration with what it declares and whether a
// run would take it; nothing is written.

#include "cli/commands.hpp"
#include "cli/console.hpp"
#include "run/folders.hpp"
#include "run/job.hpp"
#include "run/messages.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>

namespace dalmiro::cli {
namespace {

// Columns taken by UTF-8 text: one per code point.
std::size_t columns(const std::string& text) { return text::code_point_count(text); }

// Empty means the folder could be read and holds a PDF, and both callers test for that. A write
// failure is left out on purpose: the declarations were still read, so the table lists them and
// adds that failure after the rows.
std::string folder_message(const run::FolderCheck& check) {
    if (check.folder_failure) return run::describe(*check.folder_failure);
    if (check.no_pdf()) return std::string(run::kNoPdfText);
    return {};
}

// What is wrong with the folder itself, if anything: it cannot be read, it
// holds no PDF, or no workbook can be written in it.
nlohmann::ordered_json folder_problem_json(const run::FolderCheck& check) {
    if (const std::string message = folder_message(check); !message.empty()) return message;
    if (check.write_failure) return run::describe(*check.write_failure);
    return nullptr;
}

// "Primitiva", "Rectificatoria de 7993448946", or "-".
std::string tipo_column(const run::EntryCheck& e) {
    // Without a tipo the corrected folios are dropped from this column as well; the JSON still
    // lists them. With folios 11 and 12 the text ends in " de 11, 12".
    if (e.tipo.empty()) return "-";
    std::string text = e.tipo;
    for (std::size_t i = 0; i < e.corrected_folios.size(); ++i)
        text += (i == 0 ? " de " : ", ") + e.corrected_folios[i];
    return text;
}

// One line per declaration in aligned columns, then the count.
std::string table(const run::FolderCheck& check) {
    if (const std::string message = folder_message(check); !message.empty()) return message + "\n";
    using Row = std::array<std::string, 7>;
    // The headings are an ordinary first row, so they count towards the widths and are padded like
    // the rest.
    std::vector<Row> rows{{"Archivo", "Folio", "RUT", "Período", "Tipo", "Filas", "Estado"}};
    for (const run::EntryCheck& e : check.entries)
        rows.push_back({run::source_name(e.source), e.folio.value_or("-"), e.rut.value_or("-"), e.periodo.value_or("-"),
                        tipo_column(e), e.rows ? std::to_string(*e.rows) : "-", e.message()});
    std::array<std::size_t, 7> widths{};
    for (const Row& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], columns(row[c]));
    std::string text;
    for (const Row& row : rows) {
        // The last column is not padded, so no line ends in spaces. The subtraction cannot wrap
        // below zero, as each width is the largest of its column: "RUT" in a column 10 wide gets
        // 10 - 3 + 2 = 9 spaces. Counting code points keeps "Período" at 7 columns although it
        // takes 8 bytes.
        for (std::size_t c = 0; c + 1 < row.size(); ++c)
            text += row[c] + std::string(widths[c] - columns(row[c]) + 2, ' ');
        text += row.back() + "\n";
    }
    if (check.write_failure) text += run::describe(*check.write_failure) + "\n";
    const std::size_t problems = check.problems();
    text += std::to_string(check.pdfs) + " PDF, " + run::problems_phrase(problems) +
            (problems == 0 ? ": la carpeta está lista para procesar.\n" : ".\n");
    return text;
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// A failure outranks a note. An entry read from an image is still "ok", since its "source" field
// already tells that. The switch has no default, so a compiler can warn about a NoteKind added
// later.
const char* status_of(const run::EntryCheck& e) {
    if (e.failure) return "error";
    if (!e.note) return "ok";
    switch (e.note->kind) {
        case run::NoteKind::set_aside: return "set_aside";
        case run::NoteKind::copy: return "copy";
        case run::NoteKind::missing_month: return "missing_month";
        case run::NoteKind::from_image: return "ok";
    }
    return "ok";
}

nlohmann::ordered_json folder_json(const run::FolderCheck& check) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const run::EntryCheck& e : check.entries) {
        nlohmann::ordered_json f;
        f["file"] = e.source.file;
        // Page 0 stands for a PDF with a single declaration and becomes null.
        f["page"] = e.source.page > 0 ? nlohmann::ordered_json(e.source.page) : nullptr;
        f["status"] = status_of(e);
        // Only failures carry a reason code; an entry with a note is told apart by its status and
        // message.
        f["reason"] = e.failure ? nlohmann::ordered_json(run::failure_code(e.failure->kind)) : nullptr;
        f["message"] = e.message();
        f["folio"] = optional_text(e.folio);
        f["rut"] = optional_text(e.rut);
        f["periodo"] = optional_text(e.periodo);
        f["tipo"] = e.tipo.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(e.tipo);
        // With nothing corrected this is an empty array, not null as in the fields around it.
        f["corrige_folios"] = e.corrected_folios;
        f["rows"] = e.rows ? nlohmann::ordered_json(*e.rows) : nullptr;
        f["source"] = e.from_image ? "image" : "text";
        files.push_back(std::move(f));
    }
    nlohmann::ordered_json folder;
    folder["folder"] = check.folder;
    folder["ok"] = check.ok();
    folder["message"] = folder_problem_json(check);
    folder["files"] = std::move(files);
    return folder;
}

// The lack of PDFs is tested first so that it keeps its own status, which combined_status needs:
// folders ending in 0 and 3 give 1, while 3 for all of them gives 3.
int status_of(const run::FolderCheck& check) {
    if (check.no_pdf()) return kExitNoPdf;
    return check.ok() ? kExitOk : kExitFailure;
}

// Prints each folder's table as soon as it is checked, in the folders' order.
class CheckPrinter final : public run::CheckListener {
public:
    // Only references are kept, so the console, the output and the folder list must outlive the
    // printer.
    CheckPrinter(Console& console, GroupedOutput& output, const std::vector<std::string>& folders, bool json)
        : console_(console), output_(output), folders_(folders), json_(json) {}

    // The entries are ignored here because column widths are known only once the whole folder is
    // checked.
    void on_file_read(std::size_t, const std::string& file, const std::vector<run::EntryCheck>&) override {
        console_.advance(file);
    }
    void on_folder_checked(std::size_t folder, const run::FolderCheck& check) override {
        if (!json_)
            output_.print(folder, Stream::out,
                          (folders_.size() > 1 ? folder_heading(folders_[folder]) : "") + table(check));
        // Must follow the print, since it lets the next folder's lines out.
        output_.finish(folder);
    }

private:
    Console& console_;
    GroupedOutput& output_;
    const std::vector<std::string>& folders_;
    const bool json_;
};

}  // namespace

int check_folders(const FolderArgs& args, const Terminal& terminal) {
    Console console(terminal.out, terminal.err, terminal.progress_bar, terminal.width);
    console.set_total(run::count_pdfs(args.folders));
    GroupedOutput output(console, args.folders.size());
    CheckPrinter printer(console, output, args.folders, args.json);
    const std::vector<run::FolderCheck> checks = run::check_job(args.job_options(), printer);

    std::vector<int> statuses;
    nlohmann::ordered_json folders = nlohmann::ordered_json::array();
    for (const run::FolderCheck& c : checks) {
        statuses.push_back(status_of(c));
        folders.push_back(folder_json(c));
    }
    // Printed once, after every folder, so that standard output holds a single JSON document. With
    // the replace handler, a file name that is not valid UTF-8 gets replacement characters; the
    // default handler would throw.
    if (args.json) {
        nlohmann::ordered_json document;
        document["folders"] = std::move(folders);
        console.print(Stream::out,
                      document.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    } else if (checks.size() > 1) {
        console.print(Stream::out, run::check_summary(checks));
    }
    // Comes after the last print, because printing draws the bar again.
    console.finish();
    return combined_status(statuses);
}

}  // namespace dalmiro::cli
