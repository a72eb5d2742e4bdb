/*
 * Recognises the rows of the payment block among table rows, by a code, a value and a sign in
 * consecutive filled entries.
 */
#include "payment_block.hpp"

#include "text/white_space.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace dalmiro::f29 {

bool is_payment_code(std::string_view text) {
    static constexpr std::array<std::string_view, 5> kCodes{"91", "92", "93", "795", "94"};
    return std::find(kCodes.begin(), kCodes.end(), text) != kCodes.end();
}

bool is_payment_sign(std::string_view text) { return text == "+" || text == "-" || text == "="; }

// Absent entries are skipped first, so gaps between columns do not matter. The search starts at
// the second cell because a label must precede the code: in "TOTAL | 91 | 258.510 | +" it matches
// at index 1.
std::optional<CodeRow> payment_row(const Row& row) {
    std::vector<std::string> cells;
    for (const Entry& e : row)
        if (e) cells.emplace_back(text::strip_white_space_and_separators(*e));
    for (std::size_t i = 1; i + 2 < cells.size(); ++i) {
        if (!is_payment_code(cells[i]) || !is_payment_sign(cells[i + 2])) continue;
        std::string label;
        for (std::size_t j = 0; j < i; ++j) {
            if (cells[j].empty()) continue;
            if (!label.empty()) label += ' ';
            label += cells[j];
        }
        // The first match decides; no later one is tried.
        if (label.empty() || cells[i + 1].empty()) return std::nullopt;
        return CodeRow::table(cells[i], label, cells[i + 1]);
    }
    return std::nullopt;
}

}  // namespace dalmiro::f29
