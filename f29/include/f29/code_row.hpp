#pragma once
// One line of an F29 table as the rest of the program sees it.

#include <optional>
#include <string>
#include <vector>

namespace dalmiro::f29 {

struct CodeRow {
    std::string codigo;  // never empty
    std::string valor;  // never empty; the amount exactly as printed
    // Rows read from the tables always carry a Glosa member (absent, empty or
    // text); the three identity rows (Folio, RUT, Periodo) have none at all.
    bool has_glosa_member = false;
    std::optional<std::string> glosa;

    static CodeRow identity(std::string codigo, std::string valor) {
        return CodeRow{std::move(codigo), std::move(valor), false, std::nullopt};
    }
    static CodeRow table(std::string codigo, std::optional<std::string> glosa, std::string valor) {
        return CodeRow{std::move(codigo), std::move(valor), true, std::move(glosa)};
    }
    bool operator==(const CodeRow&) const = default;
};

using RowList = std::vector<CodeRow>;

// The code rows of a declaration's pages, in the period sheet's order: the
// right lists of every page, then the left lists, then the payment block.
struct Sections {
    RowList right, left, payment;
};

}  // namespace dalmiro::f29
