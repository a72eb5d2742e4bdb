#pragma once
// The processing run, free of any widget: lists the PDFs of a folder, reads
// each one, writes the workbook and reports what happens to a listener.

#include "f29/declaration.hpp"
#include "run/failure.hpp"

#include <stop_token>
#include <string>
#include <vector>

namespace dalmiro {

// What the run reports. The window posts each event to its UI thread (the
// reveal 500 ms later); the command line prints them.
class RunListener {
public:
    virtual ~RunListener() = default;
    virtual void on_progress(const std::string& file, double valor) = 0;  // before PDF i is written: (i+1)/total
    virtual void on_line(const std::string& text) = 0;  // a line for the log (the command line prints it)
    virtual void on_warning(const std::string& title, const std::string& text) = 0;  // "Aviso"
    virtual void on_information(const std::string& title, const std::string& text) = 0;  // "Éxito"
    virtual void on_error(const Failure& failure) = 0;  // "Error": failure.text, whatever its kind
    virtual void on_reveal(const std::string& path) = 0;  // shown 500 ms after posting
    virtual void on_sheet_written(const std::string& workbook) { (void)workbook; }  // a period sheet is on disk
    virtual void on_stopped() {}  // the run honoured a stop request; on_reset follows
    virtual void on_reset() = 0;  // always last
};

// First free path among folder/Kestrova.xlsx, folder/Kestrova_v1.xlsx, ...
std::string free_workbook_path(const std::string& folder, const std::string& base_name);

// Names directly inside `folder` ending in ".pdf" in any case, in directory order.
std::vector<std::string> list_pdfs(const std::string& folder);

// A period sheet's rows: the identity rows, then the right halves' rows,
// then the left halves'. Throws PdfError with the identity's failure, which
// counts first, or the tables'.
RowList rows_of(const Declaration& declaration);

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
// save (a run of 500 PDFs made 130,000 of them). glibc's allocator keeps
// blocks up to 1 MiB on its heap and up to 8 MiB of free heap: by default
// zlib's 256 KiB of state for each part a save compresses was mapped, zeroed
// page by page and given back every time (a fifth of a year's run).
void prepare_process();

// The body of a run. Never throws: every failure becomes one on_error, with
// its kind when it is a file's or the workbook's.
// Besides what a file or the workbook may refuse, the run ends on a
// declaration of another taxpayer than the folder's (the RUT most of its
// declarations declare, known before the first sheet is written), and on a
// period that already has a sheet; nothing written before is removed.
void run_folder(const std::string& folder, RunListener& listener, const RunOptions& options = {});

}  // namespace dalmiro
