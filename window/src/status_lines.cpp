/*
 * Turns the results of a check or a run into the Spanish texts the window shows. Before the run,
 * check_verdict reduces the folder checks to one status, a run button text and whether the run may
 * start. Afterwards run_status gives the one-line ending, while several_folders_message and
 * stopped_message fill the message box and move long lists into its details. Nothing here keeps
 * state: each text depends on the arguments alone.
 */
#include "window/status_lines.hpp"

#include "run/messages.hpp"

#include <QStringList>

#include <algorithm>

namespace dalmiro::window {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Past these, the folders are many: the window says how many before reading.
constexpr std::size_t kManyFolders = 12;
constexpr std::size_t kManyPdfs = 300;
// A summary of more folders goes into the box's details.
constexpr std::size_t kFoldersInBox = 3;

QString sheets_text(std::size_t sheets) {
    return sheets == 1 ? QStringLiteral("1 hoja de período") : QStringLiteral("%1 hojas de período").arg(sheets);
}

// The workbook path tells whether anything was written: an empty one means no Excel came out of
// this folder. A failure leaves the switch and gets its text below, since it depends on the kind
// of failure and on the last file.
QString one_folder_status(const run::FolderOutcome& o) {
    switch (o.ending) {
        case run::Ending::success: return QStringLiteral("✅ Proceso finalizado con éxito.");
        case run::Ending::no_pdf: return QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.");
        case run::Ending::stopped:
            return o.workbook.empty() ? QStringLiteral("⚠️ Proceso detenido antes de escribir el Excel.")
                                      : QStringLiteral("⚠️ Proceso detenido. Lo procesado quedó en el Excel.");
        case run::Ending::failure: break;
    }
    // Advice to copy the folder elsewhere fits only when no workbook exists. A write failure with
    // a workbook path set takes the general text below.
    if (o.failure && o.failure->kind == run::FailureKind::workbook_write && o.workbook.empty())
        return QStringLiteral(
            "❌ No se pudo escribir el Excel en la carpeta: cópiela a una carpeta donde pueda escribir (por ejemplo, "
            "Documentos) y elíjala allí.");
    const QString where = o.last_file.empty() ? QStringLiteral("❌ Proceso detenido.")
                                              : QStringLiteral("❌ Proceso detenido en %1.").arg(q(o.last_file));
    return where + (o.workbook.empty() ? QStringLiteral(" No se escribió ningún Excel.")
                                       : QStringLiteral(" Lo procesado antes del error quedó en el Excel."));
}

std::size_t succeeded(const std::vector<run::FolderOutcome>& outcomes) {
    return static_cast<std::size_t>(std::count_if(outcomes.begin(), outcomes.end(), [](const run::FolderOutcome& o) {
        return o.ending == run::Ending::success;
    }));
}

}  // namespace

QString count_text(std::size_t count) {
    QString digits = QString::number(static_cast<qulonglong>(count));
    // Puts a dot before each group of three digits, from the right so that the positions still to
    // come don't shift: 1234567 becomes 1234.567 and then 1.234.567. With three digits or fewer
    // the loop doesn't run, so no number starts with a dot.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char('.'));
    return digits;
}

// Empty unless one of the limits is passed: 12 folders with 300 PDFs give no text, 13 folders with
// 20 PDFs do. A single folder gets here only through its PDFs, so its text leaves the folder count
// out.
QString count_line(std::size_t folders, std::size_t pdfs) {
    if (folders <= kManyFolders && pdfs <= kManyPdfs) return {};
    if (folders == 1) return QStringLiteral("Se revisarán %1 PDF.").arg(count_text(pdfs));
    return QStringLiteral("Se revisarán %1 carpetas con %2 PDF.").arg(count_text(folders), count_text(pdfs));
}

// The order of the cases is their priority. A folder that failed or holds no PDF ends the loop at
// once, whatever problems were counted in earlier folders; then come the summed problems, and last
// the two returns that set the third member to true and let the run start.
CheckVerdict check_verdict(const std::vector<run::FolderCheck>& checks) {
    std::size_t problems = 0, pdfs = 0, unwritable = 0, declarations = 0;
    const run::Failure* write_failure = nullptr;
    for (const run::FolderCheck& c : checks) {
        if (c.folder_failure) return {QStringLiteral("❌ ") + q(run::describe(*c.folder_failure))};
        if (c.no_pdf())
            return {checks.size() == 1
                        ? QStringLiteral("⚠️ No se encontraron archivos PDF en la carpeta.")
                        : QStringLiteral("⚠️ No se encontraron archivos PDF en %1.").arg(q(c.folder))};
        problems += c.problems();
        pdfs += c.pdfs;
        // Counts the entries with a folio as declarations; entries without one don't add to the
        // number shown at the end.
        declarations += static_cast<std::size_t>(std::count_if(
            c.entries.begin(), c.entries.end(), [](const run::EntryCheck& e) { return e.folio.has_value(); }));
        if (c.write_failure) {
            ++unwritable;
            // Keeps the first write failure only, as a pointer into `checks`. The loop variable
            // must stay a reference: a pointer into a copy would dangle after its turn.
            if (!write_failure) write_failure = &*c.write_failure;
        }
    }
    if (problems > 0) {
        CheckVerdict verdict;
        verdict.run_button = problems == 1
                                 ? QStringLiteral("Hay 1 problema: corríjalo y vuelva a revisar")
                                 : QStringLiteral("Hay %1 problemas: corríjalos y vuelva a revisar").arg(problems);
        // Takes each folder's write failure as one of its problems, so what exceeds them lies in
        // the files: 3 problems with 1 unwritable folder leave 2 in files.
        const bool file_problems = problems > unwritable;
        // One folder can have its write failure described in full. Several folders with nothing
        // but write failures get a count, and a mix of both kinds falls to the general text about
        // marked files.
        if (write_failure && checks.size() == 1)
            verdict.status = QStringLiteral("❌ ") + q(run::describe(*write_failure)) +
                             (file_problems ? QStringLiteral(" Corrija también los archivos marcados.") : QString());
        else if (write_failure && !file_problems)
            verdict.status =
                QStringLiteral("❌ No se puede escribir el Excel en %1 de las carpetas: la lista dice en cuáles.")
                    .arg(unwritable);
        else
            verdict.status = QStringLiteral("❌ Corrija los archivos marcados y pulse «Revisar de nuevo».");
        return verdict;
    }
    // A PDF of several declarations (a Carpeta Tributaria) says how many it held.
    const QString held =
        declarations > pdfs ? QStringLiteral(" (%1 declaraciones)").arg(count_text(declarations)) : QString();
    // The number of declarations is named only when it exceeds the PDFs: 3 PDFs with 5
    // declarations add " (5 declaraciones)", while 3 with 3 add nothing.
    if (checks.size() == 1)
        return {pdfs == 1 ? QStringLiteral("✅ 1 PDF%1 revisado, todo en orden. Listo para comenzar.").arg(held)
                          : QStringLiteral("✅ %1 PDF%2 revisados, todo en orden. Listo para comenzar.")
                                .arg(count_text(pdfs), held),
                {},
                true};
    return {QStringLiteral("✅ %1 PDF de %2 carpetas revisados, todo en orden. Listo para comenzar.")
                .arg(count_text(pdfs), count_text(checks.size())),
            {},
            true};
}

// Starts with a blank so that it can be put straight after another text. One period is named by
// month and year, several are only counted, and none gives an empty text.
QString periods_line(const std::vector<std::string>& periods) {
    if (periods.empty()) return {};
    if (periods.size() == 1) return QStringLiteral(" (") + q(run::month_and_year(periods.front())) + QLatin1Char(')');
    return QStringLiteral(" (%1 declaraciones)").arg(periods.size());
}

QString run_status(const std::vector<run::FolderOutcome>& outcomes) {
    if (outcomes.size() == 1) return one_folder_status(outcomes.front());
    const std::size_t good = succeeded(outcomes);
    if (good == outcomes.size()) return QStringLiteral("✅ Las %1 carpetas terminaron con éxito.").arg(outcomes.size());
    return QStringLiteral("❌ %1 de %2 carpetas terminaron con éxito: la lista dice cómo terminó cada una.")
        .arg(good)
        .arg(outcomes.size());
}

// Up to three folders have their summary in the box itself; from the fourth on the box gives the
// count and the summary moves to the details.
RunMessage several_folders_message(const std::vector<run::FolderOutcome>& outcomes) {
    RunMessage message;
    message.kind = succeeded(outcomes) == outcomes.size() ? MessageKind::information : MessageKind::warning;
    message.title = QStringLiteral("Resumen");
    const QString summary = q(run::run_summary(outcomes));
    if (outcomes.size() <= kFoldersInBox) {
        message.text = summary;
        return message;
    }
    message.text = QStringLiteral(
                       "%1 de %2 carpetas terminaron con éxito. La lista dice cómo terminó cada una; el "
                       "resumen está en los detalles.")
                       .arg(succeeded(outcomes))
                       .arg(outcomes.size());
    message.details = summary;
    return message;
}

// One success short of all is enough for the "detenido" title; when every folder ended well the
// title says the process finished. The kind is left at RunMessage's default.
RunMessage stopped_message(const std::vector<run::FolderOutcome>& outcomes) {
    QStringList lines;
    bool stopped = false;
    for (const run::FolderOutcome& o : outcomes) {
        stopped = stopped || o.ending != run::Ending::success;
        // A folder without a workbook gets no line, so the limit below counts written workbooks
        // and not folders: 5 folders with 2 workbooks still fit in the box.
        if (o.workbook.empty()) continue;
        // What the file holds, as the run left it.
        if (o.detalle)
            lines << QStringLiteral("%1 quedó completo (%2 y la hoja Detalle).")
                         .arg(q(o.workbook), sheets_text(o.sheets));
        else
            lines << QStringLiteral("Lo procesado quedó en %1 (%2, sin la hoja Detalle).")
                         .arg(q(o.workbook), sheets_text(o.sheets));
    }
    RunMessage message;
    message.title = stopped ? QStringLiteral("Proceso detenido") : QStringLiteral("Proceso terminado");
    if (lines.isEmpty()) {
        message.text = QStringLiteral("No se escribió ningún Excel.");
    } else if (static_cast<std::size_t>(lines.size()) <= kFoldersInBox) {
        message.text = lines.join(QLatin1Char('\n'));
    } else {
        message.text =
            QStringLiteral("Se escribieron %1 libros: los detalles dicen qué tiene cada uno.").arg(lines.size());
        message.details = lines.join(QLatin1Char('\n'));
    }
    return message;
}

}  // namespace dalmiro::window
