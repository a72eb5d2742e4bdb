// dalmiro-cli inspect FILE.pdf: what one reading gives, as JSON.

#include "cli/commands.hpp"
#include "f29/declaration.hpp"

namespace dalmiro::cli {
namespace {

nlohmann::ordered_json rows_json(const f29::RowList& rows) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const f29::CodeRow& row : rows) {
        nlohmann::ordered_json item;
        item["Código"] = row.codigo;
        item["Valor"] = row.valor;
        item["Glosa"] = row.glosa ? nlohmann::ordered_json(*row.glosa) : nlohmann::ordered_json(nullptr);
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace

// Identity and tables each with its own failure: the tables are read even
// when the identity fails, and are null (not empty) when the file cannot be
// read at all.
JsonDocument inspect_pdf(const std::string& pdf) {
    const f29::Declaration d = f29::read_declaration(pdf);
    nlohmann::ordered_json out;
    out["folio"] = d.identity ? nlohmann::ordered_json(d.identity->folio) : nullptr;
    out["rut"] = d.identity ? nlohmann::ordered_json(d.identity->rut) : nullptr;
    out["periodo"] = d.identity ? nlohmann::ordered_json(d.identity->periodo) : nullptr;
    if (d.identity_failure) out["error"] = d.identity_failure->message;
    out["right"] = d.sections ? rows_json(d.sections->right) : nullptr;
    out["left"] = d.sections ? rows_json(d.sections->left) : nullptr;
    if (d.tables_failure) out["tables_error"] = d.tables_failure->message;
    return {std::move(out), !(d.identity && d.sections)};
}

}  // namespace dalmiro::cli
