/*
 * Turns one declaration into flat rows and each row into a line of CSV or JSON. export_rows fills
 * in once what the rows share, then copies it for each code row of the three lists; csv_line and
 * json_line write such a row without keeping any state. Both follow the column order of one array,
 * so a new column has to be added to the array and to both writers at the same position.
 */
#include "cli/export_table.hpp"

#include "f29/form_values.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

namespace dalmiro::cli {
namespace {

// New columns go last, so that a reader of the older columns by position reads them still.
constexpr std::array<const char*, 14> kColumns{"folder",         "file",  "rut",   "periodo", "folio", "half",
                                               "codigo",         "glosa", "valor", "amount",  "page",  "tipo",
                                               "corrige_folios", "source"};

// Where the row was read: "texto" (the PDF's text layer) or "imagen" (a scan, by OCR).
std::string source_text(const ExportRow& row) { return row.from_image ? "imagen" : "texto"; }

// The folios corrected, one blank between two.
std::string folios_text(const std::vector<std::string>& folios) {
    std::string text;
    for (const std::string& folio : folios) text += (text.empty() ? "" : " ") + folio;
    return text;
}

// Whole numbers are printed without a decimal part ("1234567", not "1.234567e+06").
std::string amount_text(double amount) {
    if (amount == 0) return "0";  // never "-0"
    // Wide enough for the largest double, which has 309 digits before the point, plus a sign and
    // the closing zero byte.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", amount);
    return buffer;
}

void append_rows(std::vector<ExportRow>& out, const ExportRow& identity, const char* half, const f29::RowList& rows) {
    for (const f29::CodeRow& row : rows) {
        ExportRow line = identity;
        line.half = half;
        line.codigo = row.codigo;
        // An empty glosa stays unset, so JSON shows null for it as for a missing one.
        if (row.glosa && !row.glosa->empty()) line.glosa = row.glosa;
        line.valor = row.valor;
        line.amount = f29::parse_amount(row.valor);
        out.push_back(std::move(line));
    }
}

}  // namespace

std::vector<ExportRow> export_rows(const std::string& folder, const std::string& file, int page,
                                   const f29::Declaration& d) {
    const f29::Identity& id = d.identity_or_throw();
    const f29::Sections& lists = d.sections_or_throw();
    ExportRow identity{.folder = folder, .file = file, .rut = id.rut, .periodo = id.periodo, .folio = id.folio};
    identity.page = page;
    identity.tipo = d.filing.tipo;
    identity.corrected_folios = d.filing.corrected_folios;
    identity.from_image = d.image.has_value();
    std::vector<ExportRow> out;
    out.reserve(lists.right.size() + lists.left.size() + lists.payment.size());
    append_rows(out, identity, "derecha", lists.right);
    append_rows(out, identity, "izquierda", lists.left);
    append_rows(out, identity, "pago", lists.payment);
    return out;
}

std::string csv_field(std::string_view text) {
    // Quoted only when it holds a comma, a quote or a line break. Quotes inside are doubled, so a
    // "b", c becomes "a ""b"", c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csv_header() {
    // A UTF-8 byte order mark, by which Excel recognises the encoding. It belongs at the very
    // start of the output, so the header goes out before any row.
    std::string line = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < kColumns.size(); ++i) line += (i ? "," : "") + std::string(kColumns[i]);
    return line + "\r\n";
}

std::string csv_line(const ExportRow& row) {
    // Same order as kColumns, which the compiler does not check. An unset amount and a page of 0
    // become empty fields, whereas an amount of 0 is written as 0.
    const std::array<std::string, 14> fields{row.folder,
                                             row.file,
                                             row.rut,
                                             row.periodo,
                                             row.folio,
                                             row.half,
                                             row.codigo,
                                             row.glosa.value_or(""),
                                             row.valor,
                                             row.amount ? amount_text(*row.amount) : "",
                                             row.page > 0 ? std::to_string(row.page) : "",
                                             row.tipo,
                                             folios_text(row.corrected_folios),
                                             source_text(row)};
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + csv_field(fields[i]);
    return line + "\r\n";
}

std::string json_line(const ExportRow& row) {
    nlohmann::ordered_json j;
    j[kColumns[0]] = row.folder;
    j[kColumns[1]] = row.file;
    j[kColumns[2]] = row.rut;
    j[kColumns[3]] = row.periodo;
    j[kColumns[4]] = row.folio;
    j[kColumns[5]] = row.half;
    j[kColumns[6]] = row.codigo;
    j[kColumns[7]] = row.glosa ? nlohmann::ordered_json(*row.glosa) : nullptr;
    j[kColumns[8]] = row.valor;
    // The amount is written as the CSV writes it: all the digits of the whole
    // number, also beyond 2^53 and the 64-bit integers, where the JSON
    // library would print the double in exponent form: a placeholder holds
    // the amount's place, found by its key.
    constexpr std::string_view kPlaceholder = "\"amount\":\"\\u0000amount\"";
    // The length 7 is needed because the text starts with a zero byte, which would end a plain C
    // string at once. dump escapes that byte, which gives the text of kPlaceholder.
    j[kColumns[9]] = row.amount ? nlohmann::ordered_json(std::string("\0amount", 7)) : nullptr;
    j[kColumns[10]] = row.page > 0 ? nlohmann::ordered_json(row.page) : nullptr;
    j[kColumns[11]] = row.tipo.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(row.tipo);
    // An array here, [] when empty, where the CSV joins the folios with blanks.
    j[kColumns[12]] = row.corrected_folios;
    j[kColumns[13]] = source_text(row);
    // The -1 keeps the object on one line. Bytes that are not UTF-8 are replaced, as dump would
    // otherwise throw.
    std::string line = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (row.amount) {
        // Cannot match inside a value, since dump escapes the quotes there and the placeholder has
        // bare ones. For 1234567 the replacement leaves "amount":1234567, a number and no longer a
        // string.
        const std::size_t at = line.find(kPlaceholder);
        line.replace(at, kPlaceholder.size(), "\"amount\":" + amount_text(*row.amount));
    }
    return line + "\n";
}

}  // namespace dalmiro::cli
