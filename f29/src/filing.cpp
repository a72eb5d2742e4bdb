/*
 * Finds the text line that prints the type heading and hands the values on the next line to their
 * headings. read_filing cuts both lines into phrases, heading_of picks a heading for a value
 * phrase, and the value then goes to the type or, through append_folios, to the corrected folios.
 * The first line with the type heading decides, and the lines after its value line are not looked
 * at.
 */
#include "filing.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace dalmiro::f29 {
namespace {

constexpr std::string_view kTipo = "Tipo de Declaración";
constexpr std::string_view kCorrige = "Corrige a Folio";

// The width two boxes share on x. Boxes that stand apart give minus the gap between them: 10 to 20
// against 30 to 60 gives -10.
double overlap(const Box& a, const Box& b) { return std::min(a.x1, b.x1) - std::max(a.x0, b.x0); }

// The heading a value phrase stands under.
std::size_t heading_of(const Word& value, const std::vector<Word>& headings) {
    // Index 0 is used unchecked, so there must be at least one heading; read_filing calls this
    // only after finding the type heading. Equal overlaps stay with the earlier heading.
    std::size_t best = 0;
    for (std::size_t i = 1; i < headings.size(); ++i) {
        const double now = overlap(value.box, headings[i].box), then = overlap(value.box, headings[best].box);
        if (now > then) best = i;
    }
    if (overlap(value.box, headings[best].box) > 0) return best;
    const auto distance = [&](const Word& h) { return std::abs(centre_x(h.box) - centre_x(value.box)); };
    for (std::size_t i = 1; i < headings.size(); ++i)
        if (distance(headings[i]) < distance(headings[best])) best = i;
    return best;
}

void append_folios(std::string_view text, std::vector<std::string>& folios) {
    std::string run;
    // The loop goes one step past the end so that a run of digits closing the text is kept too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            run += text[i];
            continue;
        }
        if (run.size() >= 5) folios.push_back(run);
        run.clear();
    }
}

}  // namespace

std::vector<Word> phrases_of(const TextLine& line) {
    std::vector<Word> phrases;
    for (const Word& w : line.words) {
        const double size = w.box.bottom - w.box.top;
        // The word's height serves as the font size. Words must come left to right, since the
        // phrase takes its right edge from the last word joined.
        if (!phrases.empty() && w.box.x0 - phrases.back().box.x1 < size) {
            Word& p = phrases.back();
            p.text += ' ' + w.text;
            p.box = {p.box.x0, std::min(p.box.top, w.box.top), w.box.x1, std::max(p.box.bottom, w.box.bottom)};
        } else {
            phrases.push_back(w);
        }
    }
    return phrases;
}

std::optional<Filing> read_filing(const std::vector<TextLine>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<Word> headings = phrases_of(lines[i]);
        const auto tipo = std::find_if(headings.begin(), headings.end(), [](const Word& w) { return w.text == kTipo; });
        if (tipo == headings.end()) continue;
        const auto corrige =
            std::find_if(headings.begin(), headings.end(), [](const Word& w) { return w.text.starts_with(kCorrige); });
        Filing filing;
        // The values stand on the next line, close beneath the headings.
        const double size = tipo->box.bottom - tipo->box.top;
        // With headings 8 high, the next line must start less than 24 below them; otherwise the
        // filing is returned with its fields empty.
        if (i + 1 < lines.size() && lines[i + 1].box.top - tipo->box.bottom < 3 * size) {
            for (const Word& value : phrases_of(lines[i + 1])) {
                const auto under = headings.begin() + static_cast<std::ptrdiff_t>(heading_of(value, headings));
                if (under == tipo) filing.tipo += (filing.tipo.empty() ? "" : " ") + value.text;
                // Without a "Corrige a Folio" heading, corrige is end(), which no value's heading
                // can equal.
                if (under == corrige) append_folios(value.text, filing.corrected_folios);
            }
        }
        return filing;
    }
    return std::nullopt;
}

}  // namespace dalmiro::f29
