#include "image_document.hpp"

#include "f29/form_checks.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace dalmiro::f29 {
namespace {

void add_once(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

void add_unsure_rows(const RowList& rows, const std::vector<RowReading>& readings, ImageReading& image) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i >= readings.size() || !readings[i].sure) add_once(image.doubtful_codes, rows[i].codigo);
}

}  // namespace

ImageReading image_reading_of(const Declaration& d, const DeclarationReadings& readings) {
    ImageReading image;
    image.identity_sure = readings.identity_sure;
    if (d.sections) {
        add_unsure_rows(d.sections->right, readings.right, image);
        add_unsure_rows(d.sections->left, readings.left, image);
        add_unsure_rows(d.sections->payment, readings.payment, image);
        // A relation of the form that does not hold: one of its lines is misread.
        for (const FailedCheck& check : failed_checks(*d.sections))
            for (const std::string& codigo : check.codes) add_once(image.doubtful_codes, codigo);
    }
    for (const ScannedCell& cell : readings.unsure_cells) add_once(image.loose_values, cell.text);
    return image;
}

Document read_image_document(const std::string& path, const ReadOptions& options) {
    ScannedDocument scanned = read_scanned_document(path, options);
    Document doc = std::move(scanned.document);
    // Pages read, and the first is no form's: a photo, a blank page. (When
    // the language data cannot be loaded no page is read, and the scan stays
    // what it is.)
    if (!scanned.pages.empty() && !scanned.form_image && doc.declarations.empty()) {
        ReadFailure f;
        f.kind = ReadFailureKind::not_form_image;
        doc.failure = f;
        return doc;
    }
    for (std::size_t i = 0; i < doc.declarations.size() && i < scanned.readings.size(); ++i)
        doc.declarations[i].image = image_reading_of(doc.declarations[i], scanned.readings[i]);
    return doc;
}

}  // namespace dalmiro::f29
