/*
 * Rebuilds lines and words of text from single positioned characters. text_lines picks the upright
 * characters wholly inside the page box, groups them by vertical centre, orders each line from
 * left to right and has words_of split it; words_of also serves for a part of a line between two x
 * limits. The lines point into the given objects' characters, which must outlive them.
 */
#include "text_lines.hpp"

#include "text/white_space.hpp"

#include <algorithm>

namespace dalmiro::f29 {
namespace {

double height(const Box& b) { return b.bottom - b.top; }

Box joined(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.top, b.top), std::max(a.x1, b.x1), std::max(a.bottom, b.bottom)};
}

bool inside(const Box& object, const Box& page) {
    return object.x0 >= page.x0 && object.x1 <= page.x1 && object.top >= page.top && object.bottom <= page.bottom;
}

bool is_blank(const Char& c) { return text::is_all_white_space_or_separators(c.text); }

}  // namespace

double centre_x(const Box& b) { return (b.x0 + b.x1) / 2; }
double centre_y(const Box& b) { return (b.top + b.bottom) / 2; }

std::vector<TextLine> text_lines(const PageObjects& objects, const Box& page) {
    std::vector<const Char*> chars;
    chars.reserve(objects.chars.size());
    for (const Char& c : objects.chars)
        if (c.upright && inside(c.box, page)) chars.push_back(&c);
    // The grouping below compares only with the latest line, so it needs the characters from top
    // to bottom.
    std::stable_sort(chars.begin(), chars.end(),
                     [](const Char* a, const Char* b) { return centre_y(a->box) < centre_y(b->box); });

    std::vector<TextLine> lines;
    double anchor = 0, anchor_height = 0;
    for (const Char* c : chars) {
        // A line is the characters within half a font size of its first
        // one's centre: never chained from one line into the next.
        if (lines.empty() || centre_y(c->box) - anchor > anchor_height / 2) {
            // With a first character 10 high centred at 100, a centre of 105 still joins and 105.1
            // starts a new line.
            lines.push_back({c->box, {}});
            anchor = centre_y(c->box);
            anchor_height = height(c->box);
        }
        TextLine& line = lines.back();
        line.chars.push_back(c);
        line.box = joined(line.box, c->box);
    }
    for (TextLine& line : lines) {
        std::stable_sort(line.chars.begin(), line.chars.end(),
                         [](const Char* a, const Char* b) { return a->box.x0 < b->box.x0; });
        // blank runs parallel to chars, so it is filled after the sort and before words_of reads
        // it.
        for (const Char* c : line.chars) line.blank.push_back(is_blank(*c));
        line.words = words_of(line, -kNoLimit, kNoLimit);
        for (const Word& w : line.words) line.text += (line.text.empty() ? "" : " ") + w.text;
    }
    return lines;
}

std::vector<Word> words_of(const TextLine& line, double x0, double x1) {
    std::vector<Word> words;
    const Char* last = nullptr;
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
        const Char* c = line.chars[i];
        const double x = centre_x(c->box);
        // The range is half open: a centre exactly on a shared limit belongs to the right-hand
        // part only.
        if (x < x0 || x >= x1) continue;
        if (line.blank[i]) {
            // The next character then starts a new word, and the blank itself enters none.
            last = nullptr;
            continue;
        }
        // A gap above a fifth of the taller character splits: over 2.4 for heights 10 and 12.
        // Overlapping characters give a negative gap and stay together.
        const bool gap = last && c->box.x0 - last->box.x1 > std::max(height(c->box), height(last->box)) / 5;
        if (!last || gap) {
            words.push_back({c->text, c->box});
        } else {
            words.back().text += c->text;
            words.back().box = joined(words.back().box, c->box);
        }
        last = c;
    }
    return words;
}

}  // namespace dalmiro::f29
