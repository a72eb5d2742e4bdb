// dalmiro-cli inspect FILE.pdf: what one reading gives, as JSON.

#include "cli/commands.hpp"
#include "f29/declaration.hpp"
#include "f29/form_checks.hpp"
#include "f29/scan_reading.hpp"
#include "run/failure.hpp"
#include "run/messages.hpp"
#include "text/utf8_path.hpp"

namespace dalmiro::cli {
namespace {

using Json = nlohmann::ordered_json;

Json rows_json(const f29::RowList& rows) {
    Json out = Json::array();
    for (const f29::CodeRow& row : rows) {
        Json item;
        item["Código"] = row.codigo;
        item["Valor"] = row.valor;
        item["Glosa"] = row.glosa ? Json(*row.glosa) : Json(nullptr);
        out.push_back(std::move(item));
    }
    return out;
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// "tipo" (null when the form does not print it) and "corrige_folios".
void filing_json(const f29::Filing& filing, Json& out) {
    out["tipo"] = filing.tipo.empty() ? Json(nullptr) : Json(filing.tipo);
    out["corrige_folios"] = filing.corrected_folios;
}

// "Fallo en FILE: <what the run says of it>".
std::string error_text(const std::string& pdf, const f29::ReadFailure& failure, int pages, int page = 0) {
    run::Failure f = run::reading_failure(run::Source{text::utf8_file_name(pdf), page}, failure);
    f.pages = pages;
    return run::file_failure_text(f);
}

// One form: the identity and the code lists, each with its own failure (the
// tables are read even when the identity fails, and are null, not empty, when
// the file cannot be read at all).
JsonDocument single_declaration(const std::string& pdf, const f29::Declaration& d, int pages) {
    Json out;
    out["folio"] = d.identity ? Json(d.identity->folio) : nullptr;
    out["rut"] = d.identity ? Json(d.identity->rut) : nullptr;
    out["periodo"] = d.identity ? Json(d.identity->periodo) : nullptr;
    if (d.identity_failure) out["error"] = error_text(pdf, *d.identity_failure, pages);
    out["right"] = d.sections ? rows_json(d.sections->right) : nullptr;
    out["left"] = d.sections ? rows_json(d.sections->left) : nullptr;
    out["payment"] = d.sections ? rows_json(d.sections->payment) : nullptr;
    if (d.tables_failure) out["tables_error"] = error_text(pdf, *d.tables_failure, pages);
    filing_json(d.filing, out);
    out["pages"] = pages;
    return {std::move(out), d.failure() != nullptr || !d.identity || !d.sections};
}

// A PDF of several declarations (a Carpeta Tributaria): each with its first
// page, and the months the Carpeta says hold none.
JsonDocument several_declarations(const std::string& pdf, const f29::Document& doc) {
    Json out;
    out["file"] = text::utf8_file_name(pdf);
    out["pages"] = doc.page_count;
    out["carpeta"] = doc.dossier;
    out["emitter_rut"] = text_or_null(doc.emitter_rut);
    if (doc.failure) out["error"] = error_text(pdf, *doc.failure, doc.page_count);
    bool failed = doc.failure.has_value();
    Json declarations = Json::array();
    for (const f29::Declaration& d : doc.declarations) {
        Json item;
        item["page"] = d.first_page;
        item["folio"] = d.identity ? Json(d.identity->folio) : nullptr;
        item["rut"] = d.identity ? Json(d.identity->rut) : nullptr;
        item["periodo"] = d.identity ? Json(d.identity->periodo) : nullptr;
        item["right"] = d.sections ? rows_json(d.sections->right) : nullptr;
        item["left"] = d.sections ? rows_json(d.sections->left) : nullptr;
        item["payment"] = d.sections ? rows_json(d.sections->payment) : nullptr;
        filing_json(d.filing, item);
        if (const f29::ReadFailure* f = d.failure()) {
            item["error"] = error_text(pdf, *f, doc.page_count, d.first_page);
            failed = true;
        }
        declarations.push_back(std::move(item));
    }
    out["declarations"] = std::move(declarations);
    Json months = Json::array();
    for (const f29::MissingMonth& m : doc.missing_months) months.push_back({{"periodo", m.periodo}, {"page", m.page}});
    out["missing_months"] = std::move(months);
    return {std::move(out), failed};
}

// Each line's confidences (Tesseract's, 0 to 100), parallel to its list.
Json readings_json(const f29::RowList& rows, const std::vector<f29::RowReading>& readings) {
    Json out = Json::array();
    for (std::size_t i = 0; i < rows.size() && i < readings.size(); ++i) {
        const f29::RowReading& r = readings[i];
        out.push_back(Json{{"Código", rows[i].codigo},
                           {"confidence", Json{{"codigo", r.codigo}, {"glosa", r.glosa}, {"valor", r.valor}}},
                           {"sure", r.sure}});
    }
    return out;
}

Json ocr_json(const std::string& pdf, const std::string& tessdata_dir, const f29::Declaration& d) {
    const f29::ImageReading& image = *d.image;
    Json out;
    out["identity_sure"] = image.identity_sure;
    out["doubtful_codes"] = image.doubtful_codes;
    out["loose_values"] = image.loose_values;
    Json checks = Json::array();
    if (d.sections)
        for (const f29::FailedCheck& c : f29::failed_checks(*d.sections))
            checks.push_back(Json{{"relation", f29::check_formula(c.kind)}, {"codes", c.codes}});
    out["failed_checks"] = std::move(checks);
    const f29::ScannedDocument scanned = f29::read_scanned_document(pdf, {.tessdata_dir = tessdata_dir});
    if (!scanned.readings.empty() && !scanned.document.declarations.empty() &&
        scanned.document.declarations.front().sections) {
        const f29::Sections& lists = *scanned.document.declarations.front().sections;
        const f29::DeclarationReadings& r = scanned.readings.front();
        out["right"] = readings_json(lists.right, r.right);
        out["left"] = readings_json(lists.left, r.left);
        out["payment"] = readings_json(lists.payment, r.payment);
    }
    Json pages = Json::array();
    for (const f29::PageScan& p : scanned.pages)
        pages.push_back(Json{{"dpi", p.dpi}, {"skew_degrees", p.skew_degrees}, {"tables", p.tables}});
    out["pages"] = std::move(pages);
    return out;
}

}  // namespace

JsonDocument inspect_pdf(const std::string& pdf, const std::string& tessdata_dir) {
    const f29::Document doc = f29::read_document(pdf, {.tessdata_dir = tessdata_dir});
    if (doc.declarations.size() > 1 || doc.dossier) return several_declarations(pdf, doc);
    if (doc.declarations.size() == 1 && doc.declarations.front().image) {
        // A scan: what OCR read, how sure it was of each line, and the form's
        // relations that do not hold.
        JsonDocument result = single_declaration(pdf, doc.declarations.front(), doc.page_count);
        result.document["source"] = "image";
        result.document["ocr"] = ocr_json(pdf, tessdata_dir, doc.declarations.front());
        result.failed = result.failed || !doc.declarations.front().image->sure();
        return result;
    }
    // One form, told as the run reads it (also when the file holds none).
    JsonDocument result = single_declaration(pdf, f29::read_declaration(pdf), doc.page_count);
    result.document["source"] = "text";
    return result;
}

}  // namespace dalmiro::cli
