// dalmiro-cli check FOLDER...: every PDF of each folder read as a run would
// read it, one line per PDF with what it declares and whether a run would
// take it; nothing is written.

#include "cli/commands.hpp"
#include "cli/console.hpp"
#include "run/engine.hpp"
#include "run/folder_check.hpp"
#include "run/folder_pool.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>

namespace dalmiro::cli {
namespace {

// Columns taken by UTF-8 text: one per code point.
std::size_t columns(const std::string& text) { return text::code_point_count(text); }

std::string problems_phrase(std::size_t problems) {
    if (problems == 0) return "ningún problema";
    return std::to_string(problems) + (problems == 1 ? " problema" : " problemas");
}

// One line per PDF in aligned columns, then the count.
std::string table(const run::FolderCheck& revision) {
    if (!revision.error.empty()) return revision.error + "\n";
    if (revision.no_pdf()) return "No hay archivos PDF en la carpeta.\n";
    using Row = std::array<std::string, 6>;
    std::vector<Row> rows{{"Archivo", "Folio", "RUT", "Período", "Filas", "Estado"}};
    for (const run::FileCheck& a : revision.files)
        rows.push_back({a.file, a.folio.value_or("-"), a.rut.value_or("-"), a.periodo.value_or("-"),
                        a.rows ? std::to_string(*a.rows) : "-", a.message()});
    std::array<std::size_t, 6> widths{};
    for (const Row& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], columns(row[c]));
    std::string text;
    for (const Row& row : rows) {
        for (std::size_t c = 0; c + 1 < row.size(); ++c)
            text += row[c] + std::string(widths[c] - columns(row[c]) + 2, ' ');
        text += row.back() + "\n";
    }
    const std::size_t problems = revision.problems();
    text += std::to_string(revision.files.size()) + " PDF, " + problems_phrase(problems) +
            (problems == 0 ? ": la carpeta está lista para procesar.\n" : ".\n");
    return text;
}

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json folder_json(const run::FolderCheck& revision) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const run::FileCheck& a : revision.files) {
        nlohmann::ordered_json f;
        f["file"] = a.file;
        f["status"] = a.failure ? "error" : "ok";
        f["reason"] = a.failure ? nlohmann::ordered_json(failure_code(a.failure->kind.value())) : nullptr;
        f["message"] = a.message();
        f["folio"] = optional_text(a.folio);
        f["rut"] = optional_text(a.rut);
        f["periodo"] = optional_text(a.periodo);
        f["rows"] = a.rows ? nlohmann::ordered_json(*a.rows) : nullptr;
        files.push_back(std::move(f));
    }
    nlohmann::ordered_json folder;
    folder["folder"] = revision.folder;
    folder["ok"] = revision.ok();
    // What is wrong with the folder itself, if anything.
    folder["message"] = !revision.error.empty() ? nlohmann::ordered_json(revision.error)
                        : revision.no_pdf()     ? nlohmann::ordered_json("No hay archivos PDF en la carpeta.")
                                                : nullptr;
    folder["files"] = std::move(files);
    return folder;
}

int status_of(const run::FolderCheck& revision) {
    if (revision.no_pdf()) return kExitNoPdf;
    return revision.ok() ? kExitOk : kExitFailure;
}

std::string summary(const std::vector<run::FolderCheck>& revisions) {
    std::size_t ready = 0;
    std::string lines;
    for (const run::FolderCheck& r : revisions) {
        if (r.ok()) ++ready;
        const std::string how = !r.error.empty() ? "no se puede leer"
                                : r.no_pdf()     ? "sin PDF"
                                : r.ok()         ? "sin problemas"
                                                 : problems_phrase(r.problems());
        lines += "  " + r.folder + ": " + how + "\n";
    }
    return "Resumen: " + std::to_string(ready) + " de " + std::to_string(revisions.size()) +
           " carpetas listas para procesar.\n" + lines;
}

}  // namespace

int check_folders(const FolderArgs& args, const Terminal& terminal) {
    Console console(terminal.out, terminal.err, terminal.progress_bar, terminal.width);
    const std::size_t count = args.folders.size();
    std::size_t total = 0;
    for (const std::string& folder : args.folders) {
        try {
            total += run::list_pdfs(folder).size();
        } catch (const std::exception&) {}
    }
    console.set_total(total);
    GroupedOutput output(console, count);
    std::vector<run::FolderCheck> revisions(count);

    run::for_each_folder(count, args.threads, [&](std::size_t i, unsigned readers) {
        try {
            revisions[i] =
                run::check_folder(args.folders[i], {.threads = readers, .latest_amendment = args.latest_amendment},
                                  [&](const std::string& file) { console.advance(file); });
        } catch (const std::exception& e) {
            revisions[i] =
                run::FolderCheck{args.folders[i], {}, std::string("No se pudo revisar la carpeta: ") + e.what()};
        }
        if (!args.json)
            output.print(i, Stream::out, (count > 1 ? folder_heading(args.folders[i]) : "") + table(revisions[i]));
        output.finish(i);
    });

    std::vector<int> statuses;
    nlohmann::ordered_json folders = nlohmann::ordered_json::array();
    for (const run::FolderCheck& r : revisions) {
        statuses.push_back(status_of(r));
        folders.push_back(folder_json(r));
    }
    if (args.json) {
        nlohmann::ordered_json document;
        document["folders"] = std::move(folders);
        console.print(Stream::out,
                      document.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    } else if (count > 1) {
        console.print(Stream::out, summary(revisions));
    }
    console.finish();
    return combined_status(statuses);
}

}  // namespace dalmiro::cli
