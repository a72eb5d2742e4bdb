#pragma once
// What a run and a check of one folder share: its PDFs read ahead on a few
// threads, the folder's taxpayer known before the first declaration is
// judged, the amendments set aside when asked, and each declaration's
// verdict from one FolderJudge, in listing order.

#include "f29/declaration.hpp"
#include "run/failure.hpp"
#include "run/folder_rules.hpp"
#include "run/job.hpp"
#include "run/read_ahead.hpp"
#include "workbook/model.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace dalmiro::run {

// One declaration of a document, ready to be judged.
struct Judged {
    Source source;
    const f29::Declaration* reading = nullptr;
    std::optional<Declared> declared;  // when its identity was read
    std::optional<workbook::Sheet> sheet;  // its period sheet, when it could be built
    Verdict verdict;  // take, set aside, copy, or stop with the failure
};

class FolderWalk {
public:
    // Lists `folder` (throws FailureError when it cannot be listed) and starts
    // reading its PDFs on `readers` threads, as `options` say (amendments,
    // the OCR's language data and whether its doubts are accepted).
    FolderWalk(const std::string& folder, unsigned readers, const JobOptions& options);

    const std::vector<std::string>& pdfs() const { return pdfs_; }

    // Reads until the folder's taxpayer is known (every PDF, with
    // latest_amendment, or when no RUT has a majority yet). False when a stop
    // request came first.
    bool prepare(const std::stop_token& stop);
    // The same from documents already taken: every one of the folder's, in order.
    void prepare(const std::vector<f29::Document>& documents);

    // The document of PDF `index`; call with 0, 1, 2, ... in turn.
    f29::Document take(std::size_t index);

    // The failure of a document that holds no declaration to judge.
    Failure document_failure(std::size_t index, const f29::Document& document) const;

    // The verdict on each declaration of the document of PDF `index`, in page
    // order, each judged after the ones before it. With `build_sheets` off no
    // sheet is kept (the check only needs to know it could be built).
    std::vector<Judged> judge(std::size_t index, const f29::Document& document, bool build_sheets = true);

    // The notes on the months of a Carpeta that say it registers no
    // declaration, naming the declaration taken for that period, if any.
    // Asked once every declaration of the folder is judged, they name it
    // wherever it is listed.
    std::vector<Note> missing_months(std::size_t index, const f29::Document& document) const;

private:
    void start_judging(const TaxpayerCount& votes, const std::vector<std::optional<Declared>>& declared);

    std::vector<std::string> pdfs_;
    ReadAhead readings_;
    bool latest_amendment_;
    bool accept_ocr_;
    std::vector<std::optional<f29::Document>> kept_;  // read while the taxpayer was unknown
    std::optional<FolderJudge> judge_;
    std::size_t next_declaration_ = 0;  // position among the folder's declarations
};

// The period sheet of a declaration, or why it cannot be built: its period as
// a sheet's name, looked at first, or a text a workbook cannot hold. A
// declaration read from an image says so in its sheet.
std::optional<Failure> build_period_sheet(const Declared& declared, const f29::Declaration& reading,
                                          std::optional<workbook::Sheet>& sheet);

}  // namespace dalmiro::run
