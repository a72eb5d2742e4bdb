#pragma once
// The payment block under the code lists: one line each of label, code,
// value and sign ("TOTAL A PAGAR DENTRO DEL PLAZO LEGAL | 91 | 258.510 | +").

#include "f29/code_row.hpp"
#include "f29/page_tables.hpp"

#include <optional>
#include <string_view>

namespace dalmiro::f29 {

// 91 TOTAL A PAGAR DENTRO DEL PLAZO LEGAL, 92 Más IPC, 93 Más Interes y
// Multas, 795 CONDONACIÓN, 94 TOTAL A PAGAR CON RECARGO.
bool is_payment_code(std::string_view text);

// "+", "-" or "=".
bool is_payment_sign(std::string_view text);

// The payment row a table row holds: among its cells, a code of the block
// followed by a value and a sign, after a label (the text of the cells before
// the code). Nothing when the row is none, or its value is empty.
std::optional<CodeRow> payment_row(const Row& row);

}  // namespace dalmiro::f29
