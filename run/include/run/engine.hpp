#pragma once
// The processing run, free of any widget: lists the PDFs of a folder, reads
// each one, writes the workbook and reports what happens to a listener.

#include "f29/declaration.hpp"
#include "run/failure.hpp"

#include <stop_token>
#include <string>
#include <vector>

namespace dalmiro::run {

// What a run reports, as it happens, with the texts the user sees. How to
// show them (boxes and their titles, revealing the workbook) is the front
// end's: the command line prints them, the window posts them to its UI thread.
class RunListener {
public:
    virtual ~RunListener() = default;
    // PDF `file` is taken; once its sheet is written, `fraction` of the run is done ((i+1)/total).
    virtual void on_progress(const std::string& file, double fraction) = 0;
    // A line for the log: a file set aside by its amendment, the closing line of the calculations.
    virtual void on_line(const std::string& text) = 0;
    // A period sheet is on disk in `workbook`.
    virtual void on_sheet_written(const std::string& workbook) { (void)workbook; }
    // How the run ended, one of four ways; on_reset follows.
    virtual void on_no_pdf(const std::string& text) = 0;  // the folder holds no PDF
    virtual void on_finished(const std::string& workbook, const std::string& text) = 0;  // the workbook is complete
    virtual void on_error(const Failure& failure) = 0;  // what stopped the run, its kind and its text
    virtual void on_stopped() {}  // a stop request was honoured between two PDFs
    virtual void on_reset() = 0;  // always last
};

// First free path among folder/Kestrova.xlsx, folder/Kestrova_v1.xlsx, ...
std::string free_workbook_path(const std::string& folder, const std::string& base_name);

// Names directly inside `folder` ending in ".pdf" in any case, in directory order.
std::vector<std::string> list_pdfs(const std::string& folder);

// A period sheet's rows: the identity rows, then the right halves' rows,
// then the left halves'. Throws PdfError with the identity's failure, which
// counts first, or the tables'.
f29::RowList rows_of(const f29::Declaration& declaration);

struct RunOptions {
    unsigned threads = 0;  // PDF readers; 0 for one per core
    // Of the declarations that share a RUT and a period, only the one with
    // the highest folio makes a sheet; each one set aside is named in a line.
    bool latest_amendment = false;
    // Honoured between two PDFs: the run then ends with on_stopped, keeping
    // every sheet written so far (no Detalle sheet).
    std::stop_token stop;
};

// Set-up of a program that runs the engine; its main calls it first. The
// local time zone is read once: glibc otherwise looks at /etc/localtime again
// at every localtime() call, and libzip makes one for every entry of every
// save. glibc's allocator keeps blocks up to 1 MiB on its heap and up to
// 8 MiB of free heap, so that zlib's 256 KiB of state for each part a save
// compresses is reused rather than mapped, zeroed and given back each time.
void prepare_process();

// The body of a run. Never throws: every failure becomes one on_error, with
// its kind when it is a file's or the workbook's.
// Besides what a file or the workbook may refuse, the run ends on a
// declaration of another taxpayer than the folder's (the RUT most of its
// declarations declare, known before the first sheet is written), and on a
// period that already has a sheet; nothing written before is removed.
void run_folder(const std::string& folder, RunListener& listener, const RunOptions& options = {});

}  // namespace dalmiro::run
