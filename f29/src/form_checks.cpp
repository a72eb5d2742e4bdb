/*
 * Tests the amounts of a declaration against the arithmetic of the form and lists the relations
 * that do not hold. failed_checks first indexes the sections in a Lines object, then runs the
 * checks on it in a fixed order, each adding at most one FailedCheck with the codes involved as
 * printed. A check that lacks the lines it needs is skipped, so an empty result means that nothing
 * contradicted the form, not that everything was tested.
 */
#include "f29/form_checks.hpp"

#include "f29/form_values.hpp"

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <string_view>

namespace dalmiro::f29 {
namespace {

// The pesos an amount may be off when the form rounds it.
constexpr double kRoundingPesos = 1;

// Gives codes one spelling for lookups: "089" becomes "89". A code of zeros only, or an empty one,
// becomes "0".
std::string without_leading_zeros(std::string_view code) {
    const std::size_t first = code.find_first_not_of('0');
    return first == std::string_view::npos ? std::string("0") : std::string(code.substr(first));
}

// A rate as printed: "0,25", "0.25", "1".
std::optional<double> parse_rate(std::string_view text) {
    static const std::regex rate("([0-9]+)(?:[.,]([0-9]+))?");
    std::match_results<std::string_view::const_iterator> m;
    // The whole text must match, so a sign, a blank or a "%" beside the number gives no rate. The
    // decimal comma is then rewritten as a point: "0,25" is read as 0.25.
    if (!std::regex_match(text.begin(), text.end(), m, rate)) return std::nullopt;
    std::string number = m[1].str();
    if (m[2].matched) number += "." + m[2].str();
    return std::stod(number);
}

// The first line of each code: its amount (the rate for 115) and its code as
// printed.
class Lines {
public:
    explicit Lines(const Sections& sections) {
        // The order matters for a code printed in two sections: the right column wins over the
        // left, and both win over the payment block.
        for (const RowList* rows : {&sections.right, &sections.left, &sections.payment})
            for (const CodeRow& row : *rows) {
                const std::string code = without_leading_zeros(row.codigo);
                if (printed_.contains(code)) continue;
                // Noted before the amount is parsed. If the first line of a code has an unreadable
                // amount, the code stays without a value, and a later line with the same code does
                // not replace it.
                printed_[code] = row.codigo;
                const std::optional<double> value = code == "115" ? parse_rate(row.valor) : parse_amount(row.valor);
                if (value) values_[code] = *value;
            }
    }

    std::optional<double> value(const std::string& code) const {
        const auto it = values_.find(code);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    // Throws std::out_of_range for a code no section holds. The checks ask for it only after
    // value() has answered, and a code with a value also has its printed form.
    const std::string& printed(const std::string& code) const { return printed_.at(code); }

private:
    std::map<std::string, std::string> printed_;
    std::map<std::string, double> values_;
};

struct Term {
    const char* code;
    int sign;  // +1 added, -1 subtracted
};

// The checked code and the present terms, or nothing when the check cannot
// be made: the checked line or every term is missing.
struct Sum {
    // The signed sum of the terms found; the checked amount itself is not in it.
    double total = 0;
    std::vector<std::string> codes;
};

template <std::size_t N>
std::optional<Sum> sum_of(const Lines& lines, const char* checked, const std::array<Term, N>& terms) {
    if (!lines.value(checked)) return std::nullopt;
    Sum sum;
    // The checked code comes first, followed by the terms in table order, so a list of one code
    // further down means that no term was found.
    sum.codes.push_back(lines.printed(checked));
    for (const Term& t : terms) {
        const std::optional<double> v = lines.value(t.code);
        // A term that is absent or unreadable counts as zero and is not named among the codes.
        if (!v) continue;
        sum.total += t.sign * *v;
        sum.codes.push_back(lines.printed(t.code));
    }
    if (sum.codes.size() == 1) return std::nullopt;
    return sum;
}

void check_at_least(const Lines& lines, FormCheckKind kind, const char* checked, const auto& terms,
                    std::vector<FailedCheck>& failed) {
    // Only a total that is too small fails. With 502 = 100, 111 = 50 and 510 = 20 the sum is 130:
    // a 538 of 129 still passes, 128 fails, and 500 passes.
    const std::optional<Sum> sum = sum_of(lines, checked, terms);
    if (sum && *lines.value(checked) < sum->total - kRoundingPesos) failed.push_back({kind, sum->codes});
}

void check_equal(const Lines& lines, FormCheckKind kind, const char* checked, const auto& terms,
                 std::vector<FailedCheck>& failed) {
    // Here the total may be neither above nor below the sum by more than one peso. A missing term
    // may make it fail, since it counts as zero.
    const std::optional<Sum> sum = sum_of(lines, checked, terms);
    if (sum && std::abs(*lines.value(checked) - sum->total) > kRoundingPesos) failed.push_back({kind, sum->codes});
}

// 089 or 077: the difference of 538 and 537, when positive, else 0.
void check_difference(const Lines& lines, FormCheckKind kind, const char* checked, const char* larger,
                      const char* smaller, std::vector<FailedCheck>& failed) {
    const auto v = lines.value(checked);
    const auto a = lines.value(larger);
    const auto b = lines.value(smaller);
    // All three lines are needed: an absent one is not taken as zero here, unlike the terms of a
    // sum.
    if (!v || !a || !b) return;
    // With 538 = 500 and 537 = 300, 89 must be 200 and 77 must be 0, each within a peso.
    if (std::abs(*v - std::max(*a - *b, 0.0)) > kRoundingPesos)
        failed.push_back({kind, {lines.printed(checked), lines.printed(larger), lines.printed(smaller)}});
}

void check_ppm(const Lines& lines, std::vector<FailedCheck>& failed) {
    const auto ppm = lines.value("62");
    const auto base = lines.value("563");
    const auto rate = lines.value("115");
    if (!ppm || !base || !rate) return;
    // The rate is a percentage, hence the division by 100: a base of 1,000,000 at 0.25 gives
    // 2,500, so 2,499 to 2,501 pass.
    if (std::abs(*ppm - *base * *rate / 100) > kRoundingPesos)
        failed.push_back({FormCheckKind::ppm, {lines.printed("62"), lines.printed("563"), lines.printed("115")}});
}

// 547 is at least 595; 91 at most 547.
void check_order(const Lines& lines, FormCheckKind kind, const char* smaller, const char* larger,
                 std::vector<FailedCheck>& failed) {
    const auto s = lines.value(smaller);
    const auto l = lines.value(larger);
    // The smaller amount may exceed the larger by one peso before the check fails.
    if (s && l && *s > *l + kRoundingPesos) failed.push_back({kind, {lines.printed(smaller), lines.printed(larger)}});
}

// Codes in these tables are written without leading zeros, as Lines keys them; "089" would not be
// found and would silently count as a missing term. A change here needs the same change in
// check_formula.
constexpr std::array<Term, 5> kDebits{{{"502", 1}, {"111", 1}, {"759", 1}, {"513", 1}, {"510", -1}}};
constexpr std::array<Term, 6> kCredits{{{"520", 1}, {"762", 1}, {"525", 1}, {"504", 1}, {"544", 1}, {"528", -1}}};
constexpr std::array<Term, 6> kFrontTaxes{{{"89", 1}, {"62", 1}, {"48", 1}, {"151", 1}, {"49", 1}, {"155", 1}}};
constexpr std::array<Term, 4> kLatePayment{{{"91", 1}, {"92", 1}, {"93", 1}, {"795", -1}}};

}  // namespace

std::vector<FailedCheck> failed_checks(const Sections& sections) {
    const Lines lines(sections);
    std::vector<FailedCheck> failed;
    check_at_least(lines, FormCheckKind::debits_total, "538", kDebits, failed);
    check_at_least(lines, FormCheckKind::credits_total, "537", kCredits, failed);
    check_difference(lines, FormCheckKind::vat_payable, "89", "538", "537", failed);
    // Same check as the line above with 537 and 538 exchanged, so at most one of the two expected
    // amounts is above zero.
    check_difference(lines, FormCheckKind::credit_carried, "77", "537", "538", failed);
    check_ppm(lines, failed);
    check_at_least(lines, FormCheckKind::front_subtotal, "595", kFrontTaxes, failed);
    check_order(lines, FormCheckKind::determined_total, "595", "547", failed);
    check_order(lines, FormCheckKind::payable_on_time, "91", "547", failed);
    check_equal(lines, FormCheckKind::payable_late, "94", kLatePayment, failed);
    return failed;
}

// The relation as text in Spanish, with the codes padded as the text shows them. It is written by
// hand and not built from the tables above.
std::string check_formula(FormCheckKind kind) {
    switch (kind) {
        case FormCheckKind::debits_total: return "538 ≥ 502 + 111 + 759 + 513 − 510";
        case FormCheckKind::credits_total: return "537 ≥ 520 + 762 + 525 + 504 + 544 − 528";
        case FormCheckKind::vat_payable: return "089 = 538 − 537 (si es positivo)";
        case FormCheckKind::credit_carried: return "077 = 537 − 538 (si es positivo)";
        case FormCheckKind::ppm: return "062 = 563 × 115 %";
        case FormCheckKind::front_subtotal: return "595 ≥ 089 + 062 + 048 + 151 + 049 + 155";
        case FormCheckKind::determined_total: return "547 ≥ 595";
        case FormCheckKind::payable_on_time: return "91 ≤ 547";
        case FormCheckKind::payable_late: return "94 = 91 + 92 + 93 − 795";
    }
    // Reached only for a value that is none of the cases above; the answer is then an empty text.
    return {};
}

}  // namespace dalmiro::f29
