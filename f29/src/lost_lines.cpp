/*
 * Compares the code lines visible in a page's text with the lines already read from its tables,
 * and returns those left over. lost_lines gathers the visible ones from three sources: recognised
 * groups, header triples that no group covers, and lines shaped like the payment block. The
 * sources may see the same line, so duplicates are removed by position before the comparison. The
 * comparison counts pairs of code and amount, so a pair printed twice but read once leaves one
 * lost line.
 */
#include "lost_lines.hpp"

#include "payment_block.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace dalmiro::f29 {
namespace {

// The labels of a header, as indexes into a triple.
enum Label : std::size_t { kCodigo = 0, kGlosa = 1, kValor = 2 };

// In the order of Label, whose values index this array, the boxes of a triple and the lists in
// triples_of.
constexpr std::array<std::string_view, 3> kLabels{"Código", "Glosa", "Valor"};

// One triple of a header line.
struct TextHeader {
    // Index into the page's lines; the search for code lines starts on the one after it.
    std::size_t line = 0;
    std::array<Box, 3> labels;  // by Label
    std::array<Label, 3> order{kCodigo, kGlosa, kValor};  // left to right
    // The outermost bands of a header line keep these limits and so reach to the page's edges.
    double band_left = -kNoLimit;
    double band_right = kNoLimit;
};

// A band's margin left of its first label: a code printed under a centred
// "Código" starts a little left of it.
constexpr double kBandMargin = 3;

// The k-th "Código", "Glosa" and "Valor" of a line form one triple, which relies on the words
// coming left to right. A label without its two partners is ignored: two "Código", two "Glosa" and
// one "Valor" make a single triple.
std::vector<TextHeader> triples_of(const TextLine& line, std::size_t index) {
    std::array<std::vector<Box>, 3> found;
    for (const Word& w : line.words)
        for (std::size_t l = 0; l < kLabels.size(); ++l)
            if (w.text == kLabels[l]) found[l].push_back(w.box);
    const std::size_t n = std::min({found[0].size(), found[1].size(), found[2].size()});
    std::vector<TextHeader> triples;
    for (std::size_t k = 0; k < n; ++k) {
        TextHeader h;
        h.line = index;
        for (std::size_t l = 0; l < 3; ++l) h.labels[l] = found[l][k];
        // Forms may print the labels in another order; in_header_order needs to know which column
        // comes first.
        std::sort(h.order.begin(), h.order.end(), [&](Label a, Label b) { return h.labels[a].x0 < h.labels[b].x0; });
        if (k > 0) h.band_left = h.labels[h.order[0]].x0 - kBandMargin;
        triples.push_back(h);
    }
    // Bands meet without gap or overlap: if the second triple's first label starts at 300, the
    // first band ends and the second begins at 297.
    for (std::size_t k = 0; k + 1 < triples.size(); ++k) triples[k].band_right = triples[k + 1].band_left;
    return triples;
}

bool centre_in(const Box& word, const Box& cell) {
    const double x = centre_x(word), y = centre_y(word);
    // The left and top edges belong to the cell, the right and bottom ones do not, so a centre on
    // a shared edge falls in one cell only.
    return cell.x0 <= x && x < cell.x1 && cell.top <= y && y < cell.bottom;
}

// The header's cell must exist, as it is dereferenced unchecked. The reference points into lists
// and lives no longer than it.
const Box& header_cell(const PageLists& lists, const PageGroup& g, std::size_t column) {
    return *lists.tables[g.table].cells[g.header.row][column];
}

// The x range of a group's columns, from its header's cells.
std::pair<double, double> group_columns(const PageLists& lists, const PageGroup& g) {
    // Starts from an inverted range so that the first cell sets both ends; the columns may stand
    // in any order.
    double x0 = kNoLimit, x1 = -kNoLimit;
    for (std::size_t column : {g.header.codigo, g.header.glosa, g.header.valor}) {
        x0 = std::min(x0, header_cell(lists, g, column).x0);
        x1 = std::max(x1, header_cell(lists, g, column).x1);
    }
    return {x0, x1};
}

// A triple is a group's header when the group's header cells hold its
// labels, or one of the group's rows when it lies below them in its columns.
bool covered_by(const TextHeader& h, const PageLists& lists, const PageGroup& g) {
    if (centre_in(h.labels[kCodigo], header_cell(lists, g, g.header.codigo)) &&
        centre_in(h.labels[kGlosa], header_cell(lists, g, g.header.glosa)) &&
        centre_in(h.labels[kValor], header_cell(lists, g, g.header.valor)))
        return true;
    const LocatedTable& table = lists.tables[g.table];
    const auto [x0, x1] = group_columns(lists, g);
    // Runs from beneath the "Código" header cell to the table's bottom. A header repeated inside
    // it belongs to the group, and the lines under it are left to lines_of_group.
    const Box body{x0, header_cell(lists, g, g.header.codigo).bottom, x1, table.box.bottom};
    return std::all_of(h.labels.begin(), h.labels.end(), [&](const Box& label) { return centre_in(label, body); });
}

// A code with its amount as printed. The line and the left edge together identify it on the page,
// since one text line can hold codes of several columns.
struct CodeLine {
    std::size_t line = 0;
    double x = 0;  // the code's left edge
    std::string codigo, valor;
};

std::optional<CodeLine> single_words(std::size_t line, const std::vector<Word>& codes,
                                     const std::vector<Word>& values) {
    // Exactly one word in either column: a second word, or none, means this is not a plain code
    // line.
    if (codes.size() != 1 || values.size() != 1) return std::nullopt;
    if (!is_code(codes[0].text) || !is_amount(values[0].text)) return std::nullopt;
    return CodeLine{line, codes[0].box.x0, codes[0].text, values[0].text};
}

// The code lines inside a recognised group's table, below its header.
void lines_of_group(const std::vector<TextLine>& lines, const PageLists& lists, const PageGroup& g,
                    std::vector<CodeLine>& out) {
    const Box& codigo = header_cell(lists, g, g.header.codigo);
    const Box& valor = header_cell(lists, g, g.header.valor);
    const Box& table = lists.tables[g.table].box;
    // Header cells can differ in height, so the lines start beneath the lowest of them.
    const double top = std::max({codigo.bottom, valor.bottom, header_cell(lists, g, g.header.glosa).bottom});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = centre_y(lines[i].box);
        // The line's centre decides, so a line that slightly crosses the table's edge still
        // counts.
        if (y <= top || y >= table.bottom) continue;
        if (auto found =
                single_words(i, words_of(lines[i], codigo.x0, codigo.x1), words_of(lines[i], valor.x0, valor.x1)))
            out.push_back(std::move(*found));
    }
}

// A line's words in a triple's band as a code line in the header's order: the
// glosa's words take the place of "Glosa", one word each that of "Código" and
// "Valor".
std::optional<CodeLine> in_header_order(std::size_t line, const std::vector<Word>& words, const TextHeader& h) {
    // Two words are enough, as the glosa may be empty.
    if (words.size() < 2) return std::nullopt;
    // A glosa may have several words, so the two single words are found by counting from the ends:
    // the last two when it comes first, the outer two when it is in the middle, the first two when
    // it comes last.
    const auto glosa_at = static_cast<std::size_t>(std::find(h.order.begin(), h.order.end(), kGlosa) - h.order.begin());
    // The positions of the two single words, in the header's order.
    const std::array<std::size_t, 2> at = glosa_at == 0 ? std::array<std::size_t, 2>{words.size() - 2, words.size() - 1}
                                          : glosa_at == 1 ? std::array<std::size_t, 2>{0, words.size() - 1}
                                                          : std::array<std::size_t, 2>{0, 1};
    // The leftmost label other than "Glosa". With Código, Glosa, Valor and the words "502",
    // "Total", "facturas", "1.000", it is "Código", so words 0 and 3 are code and amount; with
    // "Valor" first the two swap.
    const Label first = h.order[glosa_at == 0 ? 1 : 0];
    const Word& code = words[first == kCodigo ? at[0] : at[1]];
    const Word& value = words[first == kCodigo ? at[1] : at[0]];
    if (!is_code(code.text) || !is_amount(value.text)) return std::nullopt;
    return CodeLine{line, code.box.x0, code.text, value.text};
}

// The code lines under a header no table recognises.
void lines_under_text_header(const std::vector<TextLine>& lines, const std::vector<bool>& header_line,
                             const TextHeader& h, std::vector<CodeLine>& out) {
    for (std::size_t i = h.line + 1; i < lines.size(); ++i) {
        // Any header line ends the list, even one whose labels stand in another band.
        if (header_line[i]) return;
        const std::vector<Word> words = words_of(lines[i], h.band_left, h.band_right);
        // Lines with nothing in this band are skipped, for the neighbouring band may have text
        // there.
        if (words.empty()) continue;
        std::optional<CodeLine> found = in_header_order(i, words, h);
        // The first text in the band that is no code line closes the list, so that text below the
        // table is not taken for rows.
        if (!found) return;
        out.push_back(std::move(*found));
    }
}

void payment_lines(const std::vector<TextLine>& lines, std::vector<CodeLine>& out) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<Word>& w = lines[i].words;
        const std::size_t n = w.size();
        // Counted from the right: sign, amount, code, and at least one more word before them. The
        // size is tested first, which keeps the indexes within the line.
        if (n < 4 || !is_payment_sign(w[n - 1].text) || !is_amount(w[n - 2].text) || !is_payment_code(w[n - 3].text))
            continue;
        out.push_back({i, w[n - 3].box.x0, w[n - 3].text, w[n - 2].text});
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// One to four digits and at most one capital letter: "502" and "12A" are codes, "12345" and "12a"
// are not.
bool is_code(std::string_view word) {
    std::size_t digits = 0;
    while (digits < word.size() && is_digit(word[digits])) ++digits;
    if (digits == 0 || digits > 4) return false;
    const std::string_view rest = word.substr(digits);
    return rest.empty() || (rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z');
}

bool is_amount(std::string_view word) {
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    // Tested after the sign is removed, so a lone "-" fails.
    if (word.empty() || !is_digit(word.front()) || !is_digit(word.back())) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (is_digit(c)) continue;
        // Reading the next character stays in range because the last one is known to be a digit. A
        // separator needs a digit on both sides, but the size of the groups is not tested: "1.234"
        // and "1.2" pass, "1..2" does not.
        if ((c != '.' && c != ',') || !is_digit(word[i + 1])) return false;
    }
    return true;
}

bool holds_header(const std::vector<TextLine>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!triples_of(lines[i], i).empty()) return true;
    return false;
}

std::vector<LostLine> lost_lines(const std::vector<TextLine>& lines, const PageLists& lists, int page) {
    std::vector<TextHeader> headers;
    // Must be filled for the whole page before any list is followed, since lines_under_text_header
    // looks ahead in it.
    std::vector<bool> header_line(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<TextHeader> triples = triples_of(lines[i], i);
        header_line[i] = !triples.empty();
        headers.insert(headers.end(), triples.begin(), triples.end());
    }

    std::vector<CodeLine> shown;
    for (const PageGroup& g : lists.groups) lines_of_group(lines, lists, g, shown);
    for (const TextHeader& h : headers)
        if (std::none_of(lists.groups.begin(), lists.groups.end(),
                         [&](const PageGroup& g) { return covered_by(h, lists, g); }))
            lines_under_text_header(lines, header_line, h, shown);
    // Needs no header and looks at the whole page, so it can find lines the two steps before have
    // already added.
    payment_lines(lines, shown);

    // One line seen from two headers counts once.
    std::sort(shown.begin(), shown.end(), [](const CodeLine& a, const CodeLine& b) {
        // Sorting brings repeated sightings together, which std::unique needs, and also puts the
        // result in page order.
        return std::pair{a.line, a.x} < std::pair{b.line, b.x};
    });
    shown.erase(std::unique(shown.begin(), shown.end(),
                            [](const CodeLine& a, const CodeLine& b) { return a.line == b.line && a.x == b.x; }),
                shown.end());

    // How many times each pair was read. Code and amount are compared as text, so "089" and "89"
    // are different lines.
    std::map<std::pair<std::string, std::string>, int> given;
    for (const ReadLine& r : lists.read) ++given[{r.codigo, r.valor}];
    std::vector<LostLine> lost;
    for (const CodeLine& c : shown) {
        // A pair that was never read enters the map with 0 and is lost at once. Otherwise a
        // sighting uses up one reading, so when a pair is shown more often than it was read, the
        // later ones on the page are reported.
        int& left = given[{c.codigo, c.valor}];
        if (left > 0)
            --left;
        else
            lost.push_back({page, c.codigo, c.valor});
    }
    return lost;
}

}  // namespace dalmiro::f29
