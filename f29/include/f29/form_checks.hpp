#pragma once
// The form's own arithmetic: relations between code lines that hold on every
// correct declaration, whether read from a text PDF or from a scan. A check
// that fails names the codes to look at again.

#include "f29/code_row.hpp"

#include <string>
#include <vector>

namespace dalmiro::f29 {

// Which relation of the form a check is.
enum class FormCheckKind {
    debits_total,  // 538 is at least the débitos it sums: 502 + 111 + 759 + 513 − 510
    credits_total,  // 537 is at least the créditos it sums: 520 + 762 + 525 + 504 + 544 − 528
    vat_payable,  // 089 = 538 − 537 when positive, else 0
    credit_carried,  // 077 = 537 − 538 when positive, else 0
    ppm,  // 062 = 563 × 115 %, to the peso
    front_subtotal,  // 595 is at least 089 + 062 + 048 + 151 + 049 + 155
    determined_total,  // 547 is at least 595
    payable_on_time,  // 91 is at most 547
    payable_late,  // 94 = 91 + 92 + 93 − 795
};

// A relation that does not hold on a declaration's rows.
struct FailedCheck {
    FormCheckKind kind;
    // The codes of the lines it involves, as the form prints them ("089",
    // "538", "537"; "91"), the one it checks first.
    std::vector<std::string> codes;
    bool operator==(const FailedCheck&) const = default;
};

// The checks that fail on a declaration's code rows (right lists, left
// lists, payment block; a code's first line counts). A check is made only
// where the lines it needs are present with amounts: the line it checks, and
// at least one of those it sums. Codes compare without leading zeros ("89"
// is "089"); the rate 115 reads "0,25" or "0.25".
std::vector<FailedCheck> failed_checks(const Sections& sections);

// The check's relation as the form's codes write it ("089 = 538 − 537").
std::string check_formula(FormCheckKind kind);

}  // namespace dalmiro::f29
