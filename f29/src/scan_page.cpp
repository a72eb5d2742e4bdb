#include "scan_page.hpp"

#include "page_text.hpp"
#include "scan_text_rules.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <regex>
#include <string_view>
#include <utility>

namespace dalmiro::f29 {
namespace {

// Cells are read this far inside their rulings, clear of a ruling's remains.
constexpr double kCellInset = 0.3;
// How many rows from a table's top may hold its Código/Glosa/Valor heading,
// and how wide a heading's label may be (points of ink).
constexpr std::size_t kHeadingRows = 3;
constexpr double kMaxLabelWidth = 60;
// The first cells (folded) of the payment block and of the declaration's type.
constexpr std::string_view kPaymentOpening = "total a pagar";
constexpr std::string_view kTypeOpening = "tipo de declaracion";
// The identity box's first cell, where the box stands away from the corner
// (a Carpeta's page, with the month's header above the form).
constexpr std::string_view kIdentityOpening = "folio";

Box inset(const Box& b, double d) {
    if (b.x1 - b.x0 <= 2 * d || b.bottom - b.top <= 2 * d) return b;
    return {b.x0 + d, b.top + d, b.x1 - d, b.bottom - d};
}

Box union_of(const std::vector<Box>& boxes) {
    Box u = boxes.front();
    for (const Box& b : boxes) {
        u.x0 = std::min(u.x0, b.x0);
        u.top = std::min(u.top, b.top);
        u.x1 = std::max(u.x1, b.x1);
        u.bottom = std::max(u.bottom, b.bottom);
    }
    return u;
}

bool centre_in(const Box& b, const Box& area) {
    const double x = (b.x0 + b.x1) / 2;
    const double y = (b.top + b.bottom) / 2;
    return area.x0 <= x && x < area.x1 && area.top <= y && y < area.bottom;
}

// Where the form prints its identity, as the text reader looks for it.
Box corner_of(const PageContent& page) {
    const fz_rect r =
        metadata_area(fz_make_rect(0, 0, static_cast<float>(page.width), static_cast<float>(page.height)));
    return {r.x0, r.y0, r.x1, r.y1};
}

// Lines of text among blobs: runs of rows that some blob covers.
int text_line_count(std::vector<PixelRect> blobs) {
    std::sort(blobs.begin(), blobs.end(), [](const PixelRect& a, const PixelRect& b) { return a.y < b.y; });
    int lines = 0;
    int bottom = -1;
    for (const PixelRect& b : blobs) {
        if (b.y >= bottom) ++lines;
        bottom = std::max(bottom, b.y + b.h);
    }
    return lines;
}

bool well_formed(ScanCellKind kind, const std::string& text) {
    if (text.empty()) return true;
    switch (kind) {
        case ScanCellKind::codigo: return is_well_formed_code(text);
        case ScanCellKind::valor: return is_well_formed_amount(text) || text == kNoInformationMark;
        case ScanCellKind::sign: return text == "+" || text == "-" || text == "=";
        case ScanCellKind::text:
        case ScanCellKind::number: break;
    }
    return true;
}

bool is_number(ScanCellKind kind) {
    return kind == ScanCellKind::codigo || kind == ScanCellKind::valor || kind == ScanCellKind::number;
}

OcrMode mode_of(ScanCellKind kind) {
    switch (kind) {
        case ScanCellKind::codigo: return OcrMode::code;
        case ScanCellKind::valor:
        case ScanCellKind::number: return OcrMode::amount;
        case ScanCellKind::sign: return OcrMode::sign;
        case ScanCellKind::text: break;
    }
    return OcrMode::text;
}

// ---------------------------------------------------------------- characters

// Characters of what was read, offset by (dx, dy) pixels: every character of
// a line spans the line's height, the characters of a word follow one
// another, and a space stands between words, so that the finder's text rules
// give back exactly the words read.
void place_text(const OcrText& text, double scale, double dx, double dy, std::vector<Char>& out) {
    for (const OcrLine& line : text.lines) {
        const double top = (line.top + dy) / scale;
        const double bottom = (line.bottom + dy) / scale;
        double last_end = -1;
        for (const OcrWord& word : line.words) {
            if (word.symbols.empty()) continue;
            double x = (word.symbols.front().x0 + dx) / scale;
            if (last_end >= 0) {
                x = std::max(x, last_end + 0.01);
                out.push_back({{last_end, top, x, bottom}, " ", true});
            }
            const double end =
                std::max(x + 0.01 * static_cast<double>(word.symbols.size()), (word.symbols.back().x1 + dx) / scale);
            const double step = (end - x) / static_cast<double>(word.symbols.size());
            for (std::size_t i = 0; i < word.symbols.size(); ++i) {
                const double x0 = x + step * static_cast<double>(i);
                out.push_back({{x0, top, x0 + step, bottom}, word.symbols[i].text, true});
            }
            last_end = end;
        }
    }
}

// One word in place of what was read (a heading's exact label), over the
// extent of what was read.
OcrText as_label(const OcrText& read, const std::string& label) {
    OcrText out;
    if (read.lines.empty()) return out;
    OcrLine line;
    line.top = read.lines.front().top;
    line.bottom = read.lines.front().bottom;
    int x0 = 0, x1 = 0;
    bool first = true;
    for (const OcrLine& l : read.lines)
        for (const OcrWord& w : l.words)
            for (const OcrSymbol& s : w.symbols) {
                x0 = first ? s.x0 : std::min(x0, s.x0);
                x1 = first ? s.x1 : std::max(x1, s.x1);
                first = false;
            }
    OcrWord word;
    word.confidence = read.confidence();
    std::size_t i = 0;
    while (i < label.size()) {
        std::size_t n = 1;
        while (i + n < label.size() && (static_cast<unsigned char>(label[i + n]) & 0xC0) == 0x80) ++n;
        word.symbols.push_back({label.substr(i, n), x0, x1, word.confidence});
        i += n;
    }
    word.symbols.front().x0 = x0;
    word.symbols.back().x1 = x1;
    line.words.push_back(std::move(word));
    out.lines.push_back(std::move(line));
    return out;
}

std::size_t code_point_count(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) text::next_code_point(utf8, i);
    return n;
}

// The same symbols with `text`'s characters, one for one (a dot for a
// comma, "°" for "*"): `text` is the reading's joined text with as many
// characters.
OcrText with_text(OcrText read, std::string_view text) {
    std::size_t i = 0;
    const auto take = [&](std::size_t characters) {
        const std::size_t from = i;
        for (std::size_t k = 0; k < characters && i < text.size(); ++k) text::next_code_point(text, i);
        return std::string(text.substr(from, i - from));
    };
    for (OcrLine& line : read.lines) {
        if (i < text.size() && text[i] == '\n') ++i;
        for (OcrWord& word : line.words) {
            if (i < text.size() && text[i] == ' ') ++i;
            for (OcrSymbol& s : word.symbols) s.text = take(code_point_count(s.text));
        }
    }
    return read;
}

// The payment block's sign its blobs draw: one flat bar "-", two stacked
// ones "=", a cross "+".
std::optional<std::string> sign_of(const std::vector<PixelRect>& glyphs) {
    const auto flat = [](const PixelRect& b) { return b.w >= 2 * b.h; };
    if (glyphs.size() == 1 && flat(glyphs[0])) return "-";
    if (glyphs.size() == 2 && flat(glyphs[0]) && flat(glyphs[1]) &&
        std::abs(glyphs[0].x - glyphs[1].x) <= std::max(glyphs[0].h, glyphs[1].h) * 2)
        return "=";
    if (glyphs.size() == 1 && glyphs[0].w * 3 >= glyphs[0].h * 2 && glyphs[0].h * 3 >= glyphs[0].w * 2) return "+";
    return std::nullopt;
}

// One symbol over the blobs.
OcrText as_symbol(const std::string& symbol, const std::vector<PixelRect>& glyphs) {
    int x0 = glyphs.front().x, y0 = glyphs.front().y, x1 = x0 + glyphs.front().w, y1 = y0 + glyphs.front().h;
    for (const PixelRect& g : glyphs) {
        x0 = std::min(x0, g.x);
        y0 = std::min(y0, g.y);
        x1 = std::max(x1, g.x + g.w);
        y1 = std::max(y1, g.y + g.h);
    }
    OcrText out;
    OcrLine line;
    line.top = y0;
    line.bottom = y1;
    OcrWord word;
    word.confidence = 100;
    word.symbols.push_back({symbol, x0, x1, 100});
    line.words.push_back(std::move(word));
    out.lines.push_back(std::move(line));
    return out;
}

// Some word of `text` is a heading's label ("Código | Glosa": a ruling
// between two labels lost).
bool any_label_in(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (heading_label(text.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// ---------------------------------------------------------------- cells

// A digit's ink covers at most this share of its box; a blot covers more.
constexpr double kMaxInkShare = 0.75;
// How much larger a number is read the second time.
constexpr float kSecondLookScale = 2;
// How many numbers it takes to measure a page's digit.
constexpr std::size_t kMinNumbersForWidth = 5;
// The paper a font leaves around a number's first and last digits, in digits.
constexpr double kDigitBearing = 0.15;
// How far the width of a number's ink may be from that of what was read, in
// digits, before a character counts as lost or made up.
constexpr double kDigitWidthTolerance = 0.45;
// Where a page's "1" is this much narrower than its other digits, a digit's
// width tells a "1" from the others.
constexpr double kNarrowOneShare = 0.7;
// How far below the digits' baseline a comma reaches, in digit heights.
constexpr double kCommaReach = 0.08;
// How far around its characters a blob still belongs to a cell's text.
constexpr double kMarginPoints = 1.0;

bool centre_in(const PixelRect& blob, const PixelRect& rect) {
    const int x = blob.x + blob.w / 2;
    const int y = blob.y + blob.h / 2;
    return rect.x <= x && x < rect.x + rect.w && rect.y <= y && y < rect.y + rect.h;
}

// The rectangle of the blobs, with a margin, within `bounds`.
PixelRect around(const std::vector<PixelRect>& blobs, const PixelRect& bounds, double scale) {
    int x0 = blobs.front().x, y0 = blobs.front().y, x1 = x0 + blobs.front().w, y1 = y0 + blobs.front().h;
    for (const PixelRect& b : blobs) {
        x0 = std::min(x0, b.x);
        y0 = std::min(y0, b.y);
        x1 = std::max(x1, b.x + b.w);
        y1 = std::max(y1, b.y + b.h);
    }
    const int margin = static_cast<int>(std::lround(kMarginPoints * scale));
    x0 = std::max(bounds.x, x0 - margin);
    y0 = std::max(bounds.y, y0 - margin);
    x1 = std::min(bounds.x + bounds.w, x1 + margin);
    y1 = std::min(bounds.y + bounds.h, y1 + margin);
    return {x0, y0, x1 - x0, y1 - y0};
}

std::size_t symbol_count(const OcrText& text) {
    std::size_t n = 0;
    for (const OcrLine& line : text.lines)
        for (const OcrWord& word : line.words) n += word.symbols.size();
    return n;
}

struct CellReading {
    ScannedCell cell;
    OcrText ocr;
    PixelRect rect;  // what was read
    OcrLayout layout = OcrLayout::line;
    std::vector<PixelRect> blobs;  // of the text's ink, left to right
    bool blotted = false;  // a blob of a number is a blot, no digit
    // How wide the ink of the text is, and how tall its tallest character
    // (for a number a digit), in pixels.
    int ink_width = 0, digit_height = 0;
};

// How wide a character of a number is, in digits: the form's fonts give
// every digit one width, a dot or a comma half of it.
double width_in_digits(const std::string& symbol) {
    if (symbol == "." || symbol == ",") return 0.5;
    if (symbol == "-") return 0.6;
    if (symbol == "K") return 1.2;
    return 1;
}

// The width the characters read take, in digits, without the paper a font
// leaves before the first and after the last.
double digits_read(const OcrText& text) {
    double digits = 0;
    for (const OcrLine& line : text.lines)
        for (const OcrWord& word : line.words)
            for (const OcrSymbol& s : word.symbols) digits += width_in_digits(s.text);
    return digits - kDigitBearing;
}

OcrMode second_look_mode(const ScannedCell& cell) {
    switch (cell.kind) {
        case ScanCellKind::codigo: return OcrMode::code;
        case ScanCellKind::valor: return OcrMode::amount;
        case ScanCellKind::number: return looks_like_rut(cell.text) ? OcrMode::identity : OcrMode::amount;
        case ScanCellKind::sign: return OcrMode::sign;
        case ScanCellKind::text: break;
    }
    return OcrMode::text;
}

// How sure OCR was of a text cell's symbols, but for a box number's
// brackets: with_box_numbers puts them right, and they say nothing of the
// value beside them ("[03] 76.154.263-K").
float text_confidence(const OcrText& read) {
    float lowest = 100;
    bool any = false;
    for (const OcrLine& line : read.lines)
        for (const OcrWord& word : line.words) {
            const auto& s = word.symbols;
            const bool box = s.size() == 4 && s[0].text == "[" && s[3].text == "]";
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (box && (i == 0 || i == 3)) continue;
                lowest = std::min(lowest, s[i].confidence);
                any = true;
            }
        }
    return any ? lowest : 0;
}

bool is_digit(const std::string& symbol) { return symbol.size() == 1 && symbol[0] >= '0' && symbol[0] <= '9'; }

// Calls visit(symbol, blob) for each symbol of a number read with as many
// symbols as blobs, paired left to right.
template <typename Visit>
void each_symbol_blob(const OcrText& read, const std::vector<PixelRect>& blobs, Visit&& visit) {
    if (symbol_count(read) != blobs.size()) return;
    std::size_t i = 0;
    for (const OcrLine& line : read.lines)
        for (const OcrWord& word : line.words)
            for (const OcrSymbol& s : word.symbols) visit(s.text, blobs[i++]);
}

// A comma reaches below the digits' baseline, a dot does not: a separator
// whose blob has the other's shape was misread, however sure the engine.
bool separators_match(const OcrText& read, const std::vector<PixelRect>& blobs, int digit_height) {
    if (digit_height == 0) return true;
    int baseline = 0;
    for (const PixelRect& b : blobs)
        if (b.h * 2 > digit_height) baseline = std::max(baseline, b.y + b.h);
    bool match = true;
    each_symbol_blob(read, blobs, [&](const std::string& symbol, const PixelRect& b) {
        const bool below = b.y + b.h > baseline + kCommaReach * digit_height;
        if ((symbol == "," && !below) || (symbol == "." && below)) match = false;
    });
    return match;
}

// The cell's text from its reading: what the form cannot print put right
// (a comma before three digits is a dot, a box number's brackets, "N*"), its
// confidence, and whether it has its kind's form and matches its ink.
void settle(CellReading& r) {
    r.cell.text = r.ocr.joined();
    const bool amount = r.cell.kind == ScanCellKind::valor || r.cell.kind == ScanCellKind::number;
    const std::string corrected =
        amount ? with_no_information_mark(with_thousands_dots(r.cell.text))
               : (r.cell.kind == ScanCellKind::text ? with_degree_signs(with_box_numbers(r.cell.text)) : r.cell.text);
    if (corrected != r.cell.text && code_point_count(corrected) == code_point_count(r.cell.text)) {
        r.ocr = with_text(r.ocr, corrected);
        r.cell.text = corrected;
    }
    r.cell.confidence = r.cell.kind == ScanCellKind::text ? text_confidence(r.ocr) : r.ocr.confidence();
    r.cell.well_formed = well_formed(r.cell.kind, r.cell.text);
    r.cell.matches_ink = !is_number(r.cell.kind) || (symbol_count(r.ocr) == r.blobs.size() && !r.blotted &&
                                                     separators_match(r.ocr, r.blobs, r.digit_height));
}

class CellReader {
public:
    CellReader(const PageImage& image, OcrEngine& engine) : image_(image), engine_(engine) {}

    // Reads a cell as `kind`. A code or an amount that does not read as one
    // is read again as text (a heading repeated in the table, "S/I"); a text
    // cell of a table without code heading that reads as a number is read
    // again as one.
    CellReading read(const Box& box, ScanCellKind kind, bool numbers_again) {
        CellReading r;
        r.cell.box = {box.x0, box.top, box.x1, box.bottom};
        r.cell.kind = kind;
        r.cell.confidence = 100;
        r.rect = pixel_rect(image_, inset(box, kCellInset));
        const std::vector<PixelRect> all = ink_blobs(image_, r.rect);
        std::vector<PixelRect> glyphs;
        std::copy_if(all.begin(), all.end(), std::back_inserter(glyphs),
                     [&](const PixelRect& b) { return is_glyph(image_, b); });
        if (glyphs.empty()) return r;
        // The blobs that make the text: those around its characters, not the
        // specks at a distance.
        const PixelRect text_area = around(glyphs, r.rect, image_.scale);
        std::vector<PixelRect> blobs;
        std::copy_if(all.begin(), all.end(), std::back_inserter(blobs),
                     [&](const PixelRect& b) { return centre_in(b, text_area); });
        r.layout = text_line_count(glyphs) > 1 ? OcrLayout::block : OcrLayout::line;
        std::sort(blobs.begin(), blobs.end(), [](const PixelRect& a, const PixelRect& b) { return a.x < b.x; });
        r.blobs = blobs;
        int x0 = blobs.front().x, x1 = x0;
        for (const PixelRect& b : blobs) {
            x0 = std::min(x0, b.x);
            x1 = std::max(x1, b.x + b.w);
        }
        r.ink_width = x1 - x0;
        for (const PixelRect& g : glyphs) r.digit_height = std::max(r.digit_height, g.h);
        r.blotted = is_number(kind) && std::any_of(glyphs.begin(), glyphs.end(), [&](const PixelRect& g) {
                        return ink_share(image_, g) > kMaxInkShare;
                    });

        const auto read_as = [&](OcrMode mode) {
            return engine_.read(r.rect.x, r.rect.y, r.rect.w, r.rect.h, mode, r.layout);
        };
        r.ocr = read_as(mode_of(kind));
        const std::string text = r.ocr.joined();
        if (kind == ScanCellKind::sign && (text.empty() || !well_formed(kind, text))) {
            // Tesseract rarely reads a sign standing alone; its bars tell it.
            if (const std::optional<std::string> sign = sign_of(glyphs)) r.ocr = as_symbol(*sign, glyphs);
        } else if (kind != ScanCellKind::text && (text.empty() || !well_formed(kind, text))) {
            OcrText as_text = read_as(OcrMode::text);
            const std::string other = as_text.joined();
            if (const std::optional<std::string> label = heading_label(other))
                r.ocr = as_label(as_text, *label);
            else if (text.empty() || well_formed(kind, other))
                r.ocr = std::move(as_text);
        } else if (kind == ScanCellKind::text && numbers_again && reads_as_number(text)) {
            r.cell.kind = ScanCellKind::number;
            r.ocr = read_as(looks_like_rut(text) ? OcrMode::identity : OcrMode::amount);
        }
        settle(r);
        if (is_number(r.cell.kind) && !(r.cell.well_formed && r.cell.matches_ink))
            second_look(r, [](const CellReading& again) { return again.cell.well_formed && again.cell.matches_ink; });
        if (r.cell.kind == ScanCellKind::codigo && !r.cell.matches_ink && !r.blotted) read_lettered_code(r);
        return r;
    }

    // A code printed with a capital letter after its digits ("20B"): the
    // code mode reads the digits and leaves the letter's ink over. Read as
    // text, it is taken when it is those very digits and one capital letter,
    // matching the ink.
    void read_lettered_code(CellReading& r) {
        CellReading again = r;
        again.ocr = engine_.read(r.rect.x, r.rect.y, r.rect.w, r.rect.h, OcrMode::text, r.layout);
        settle(again);
        const std::string& text = again.cell.text;
        if (text.size() < 2 || text.back() < 'A' || text.back() > 'Z') return;
        if (text.substr(0, text.size() - 1) != r.cell.text) return;
        if (again.cell.well_formed && again.cell.matches_ink) r = std::move(again);
    }

    // Reads a cell again, enlarged on its own, and keeps that reading when
    // it `fits` where the first did not.
    template <typename Fits>
    void second_look(CellReading& r, Fits&& fits) {
        if (r.cell.text.empty() && r.blobs.empty()) return;
        CellReading again = r;
        again.ocr = engine_.read_enlarged(r.rect.x, r.rect.y, r.rect.w, r.rect.h, kSecondLookScale,
                                          second_look_mode(r.cell), r.layout);
        settle(again);
        if (fits(again)) r = std::move(again);
    }

    // The width in points that the characters of a cell span; 0 when empty.
    double ink_width(const Box& box) const {
        int x0 = 0, x1 = 0;
        bool any = false;
        for (const PixelRect& b : ink_blobs(image_, pixel_rect(image_, inset(box, kCellInset)))) {
            if (!is_glyph(image_, b)) continue;
            x0 = any ? std::min(x0, b.x) : b.x;
            x1 = any ? std::max(x1, b.x + b.w) : b.x + b.w;
            any = true;
        }
        return any ? (x1 - x0) / image_.scale : 0;
    }

private:
    const PageImage& image_;
    OcrEngine& engine_;
};

// What a table is to the reader, which says how much of it is read.
enum class TableRole {
    code,  // a Código/Glosa/Valor heading: read whole
    identity,  // in the identity's corner: read whole
    payment,  // the payment block: the lines that hold an amount
    declaration_type,  // "Tipo de Declaración" and its values: read whole
    other,  // what tells it apart only
};

// One table's cells, read as far as the reader needs them.
class TableReading {
public:
    TableReading(const std::vector<Box>& cells, CellReader& reader)
        : rows_(table_rows(cells)), area_(union_of(cells)), reader_(reader) {
        readings_.resize(rows_.size());
        for (std::size_t r = 0; r < rows_.size(); ++r) readings_[r].resize(rows_[r].size());
        if (!rows_.empty()) kinds_.assign(rows_.front().size(), ScanCellKind::text);
    }

    const Box& area() const { return area_; }
    // Its first rows show a heading's label, but no heading was found.
    bool shows_a_label() const { return shows_label_; }

    // Reads what tells the table's role and returns it.
    TableRole find_role(const Box& corner) {
        find_heading();
        if (heading_) return TableRole::code;
        if (centre_in(area_, corner)) return TableRole::identity;
        const std::optional<std::size_t> first = rows_.empty() ? std::nullopt : first_column(0);
        if (!first) return TableRole::other;
        const std::string opening = folded(cell(0, *first).cell.text);
        if (opening.starts_with(kPaymentOpening)) return TableRole::payment;
        if (opening.starts_with(kTypeOpening)) return TableRole::declaration_type;
        if (opening.starts_with(kIdentityOpening)) return TableRole::identity;
        return TableRole::other;
    }

    // Reads the rest of what the reader uses of a table of that role.
    void read_for(TableRole role) {
        role_ = role;
        switch (role) {
            case TableRole::code:
            case TableRole::declaration_type: read_whole(); break;
            case TableRole::identity: read_identity(); break;
            case TableRole::payment: read_payment_lines(); break;
            case TableRole::other: break;
        }
    }

    // The fields the rows of an identity box hold: a row labelled FOLIO, RUT
    // or PERIODO, its value the last word of its other cells of the field's
    // form. Fields already found stay.
    void fill_identity(IdentityFields& fields) const {
        static const std::regex folio("[0-9]{7,12}");
        static const std::regex rut("[0-9]{1,2}(\\.[0-9]{3}){2}-[0-9K]");
        static const std::regex periodo("20[0-9]{4}");
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const std::optional<std::size_t> first = first_column(r);
            if (!first || !readings_[r][*first]) continue;
            const std::string label = folded(readings_[r][*first]->cell.text);
            std::optional<std::string>* field = label == "folio"     ? &fields.folio
                                                : label == "rut"     ? &fields.rut
                                                : label == "periodo" ? &fields.periodo
                                                                     : nullptr;
            const std::regex* form = label == "folio" ? &folio : label == "rut" ? &rut : &periodo;
            if (field == nullptr || *field) continue;
            for (std::size_t c = *first + 1; c < rows_[r].size(); ++c) {
                if (!readings_[r][c]) continue;
                const std::string& text = readings_[r][c]->cell.text;
                const std::string word =
                    text.substr(text.find_last_of(' ') == std::string::npos ? 0 : text.find_last_of(' ') + 1);
                if (std::regex_match(word, *form)) *field = word;
            }
        }
    }

    template <typename Visit>
    void each_reading(Visit&& visit) {
        for (auto& row : readings_)
            for (auto& reading : row)
                if (reading) visit(*reading);
    }

    // Every cell read, row by row, with its characters. The cells of a
    // table read only to tell it apart (a field's number, "01" before
    // "Apellido Paterno o Razón Social") hold nothing the declaration takes:
    // their text only.
    void collect(std::vector<Char>& chars, std::vector<ScannedCell>& cells, double scale) {
        for (std::size_t r = 0; r < readings_.size(); ++r)
            for (std::size_t c = 0; c < readings_[r].size(); ++c) {
                std::optional<CellReading>& reading = readings_[r][c];
                if (!reading) continue;
                place_text(reading->ocr, scale, 0, 0, chars);
                reading->cell.line_amount = holds_line_amount(r, c);
                if (role_ != TableRole::other) cells.push_back(std::move(reading->cell));
            }
    }

private:
    // Below a code list's heading, its Valor column; in the payment block,
    // the column of its amounts.
    bool holds_line_amount(std::size_t r, std::size_t c) const {
        if (role_ == TableRole::code) return heading_ && r > *heading_ && kinds_[c] == ScanCellKind::valor;
        return role_ == TableRole::payment && amount_column_ == c;
    }

    // A Código/Glosa/Valor heading among the first rows: one cell of each row
    // is read, the whole row when that cell is a heading's label.
    void find_heading() {
        for (std::size_t r = 0; r < std::min(kHeadingRows, rows_.size()); ++r) {
            const std::optional<std::size_t> first = first_column(r);
            if (!first) continue;
            if (r > 0 && reader_.ink_width(*rows_[r][*first]) > kMaxLabelWidth) continue;
            if (any_label_in(cell(r, *first).cell.text)) shows_label_ = true;
            if (!heading_label(cell(r, *first).cell.text)) continue;
            std::vector<std::optional<std::string>> labels(rows_[r].size());
            bool codigo = false, glosa = false, valor = false;
            for (std::size_t c = 0; c < rows_[r].size(); ++c) {
                if (!rows_[r][c]) continue;
                labels[c] = heading_label(cell(r, c).cell.text);
                codigo = codigo || labels[c] == "Código";
                glosa = glosa || labels[c] == "Glosa";
                valor = valor || labels[c] == "Valor";
            }
            if (!(codigo && glosa && valor)) continue;
            heading_ = r;
            shows_label_ = false;
            for (std::size_t c = 0; c < labels.size(); ++c) {
                if (!labels[c]) continue;
                if (*labels[c] == "Código") kinds_[c] = ScanCellKind::codigo;
                if (*labels[c] == "Valor") kinds_[c] = ScanCellKind::valor;
                CellReading& heading = *readings_[r][c];
                heading.ocr = as_label(heading.ocr, *labels[c]);
                heading.cell.text = *labels[c];
            }
            return;
        }
    }

    void read_whole() {
        for (std::size_t r = 0; r < rows_.size(); ++r) read_row(r);
    }

    // Every cell, and a second look at those whose box number ("[07]") did
    // not read as one beside the number it labels.
    void read_identity() {
        read_whole();
        each_reading([&](CellReading& r) {
            if (r.cell.kind == ScanCellKind::text && garbled_box_number(r.cell.text))
                reader_.second_look(r, [](const CellReading& again) { return !garbled_box_number(again.cell.text); });
        });
    }

    void read_row(std::size_t r) {
        for (std::size_t c = 0; c < rows_[r].size(); ++c)
            if (rows_[r][c]) cell(r, c);
    }

    // The first line whole; of the others, those that hold an amount where
    // the first holds its amount (the last of its numbers). The columns of
    // the first line's numbers and sign are then read as such in every line.
    void read_payment_lines() {
        read_row(0);
        std::optional<std::size_t> amount;
        for (std::size_t c = 0; c < rows_[0].size(); ++c) {
            if (!readings_[0][c]) continue;
            const ScannedCell& first = readings_[0][c]->cell;
            if (first.kind == ScanCellKind::number) {
                kinds_[c] = ScanCellKind::number;
                amount = c;
                amount_column_ = c;
            } else if (first.text == "+" || first.text == "-" || first.text == "=") {
                kinds_[c] = ScanCellKind::sign;
            }
        }
        // The code left of the amount, read as a word ("9t" for "91"), is
        // read again as a number.
        if (amount && *amount > 0 && first_column(0) < *amount - 1 && readings_[0][*amount - 1] &&
            kinds_[*amount - 1] == ScanCellKind::text) {
            kinds_[*amount - 1] = ScanCellKind::number;
            readings_[0][*amount - 1].reset();
            cell(0, *amount - 1);
        }
        for (std::size_t r = 1; r < rows_.size(); ++r) {
            if (!amount || !rows_[r][*amount] || !cell(r, *amount).cell.text.empty()) read_row(r);
        }
        // A line whose sign was not read is no payment line to the reader:
        // its amount is named rather than lost.
        for (std::size_t r = 0; amount && r < rows_.size(); ++r)
            for (std::size_t c = 0; c < rows_[r].size(); ++c)
                if (kinds_[c] == ScanCellKind::sign && readings_[r][c] && readings_[r][*amount] &&
                    !readings_[r][*amount]->cell.text.empty() &&
                    (readings_[r][c]->cell.text.empty() || !readings_[r][c]->cell.well_formed))
                    readings_[r][*amount]->cell.well_formed = false;
    }

    std::optional<std::size_t> first_column(std::size_t r) const {
        for (std::size_t c = 0; c < rows_[r].size(); ++c)
            if (rows_[r][c]) return c;
        return std::nullopt;
    }

    // The reading of a cell, made on first use: as its column's kind, except
    // in a code table's heading and the rows above it (text). Outside code
    // tables a text cell that reads as a number is read again as one.
    CellReading& cell(std::size_t r, std::size_t c) {
        if (!readings_[r][c]) {
            const bool heading_or_above = heading_ && r <= *heading_;
            const ScanCellKind kind = heading_or_above ? ScanCellKind::text : kinds_[c];
            readings_[r][c] = reader_.read(*rows_[r][c], kind, !heading_);
        }
        return *readings_[r][c];
    }

    std::vector<CellRow> rows_;
    Box area_;
    CellReader& reader_;
    std::vector<std::vector<std::optional<CellReading>>> readings_;
    std::vector<ScanCellKind> kinds_;
    std::optional<std::size_t> heading_;
    bool shows_label_ = false;
    TableRole role_ = TableRole::other;
    std::optional<std::size_t> amount_column_;  // of the payment block
};

// A number whose ink is wider or narrower than what was read lost a
// character or made one up, even where it has as many blobs (two digits
// touching). A digit's width is measured on the page: over the numbers read
// with as many characters as blobs, the median of their ink's width per
// digit, against their digits' height (so a smaller print is a smaller
// digit).
void check_number_widths(std::vector<TableReading>& tables, CellReader& reader) {
    std::vector<double> ratios;
    for (TableReading& table : tables)
        table.each_reading([&](CellReading& r) {
            const double digits = digits_read(r.ocr);
            if (!is_number(r.cell.kind) || !r.cell.matches_ink || r.digit_height == 0 || digits < 1) return;
            ratios.push_back(r.ink_width / digits / r.digit_height);
        });
    if (ratios.size() < kMinNumbersForWidth) return;
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    const double digit_per_height = ratios[ratios.size() / 2];
    const auto fits_width = [&](const CellReading& r) {
        const double measured = r.ink_width / (digit_per_height * r.digit_height);
        return std::abs(measured - digits_read(r.ocr)) <= kDigitWidthTolerance;
    };
    for (TableReading& table : tables)
        table.each_reading([&](CellReading& r) {
            if (!is_number(r.cell.kind) || r.cell.text.empty() || r.digit_height == 0 || fits_width(r)) return;
            r.cell.matches_ink = false;
            reader.second_look(r, [&](const CellReading& again) {
                return again.cell.well_formed && again.cell.matches_ink && fits_width(again);
            });
        });
}

// A "1" read where the ink is as wide as the page's other digits, or
// another digit where it is as narrow as its "1"s (a "1" read "4"): the
// page's digits measured on the numbers read, where its font draws the "1"
// narrower than the others.
void check_ones(std::vector<TableReading>& tables, CellReader& reader) {
    std::vector<double> ones, others;
    for (TableReading& table : tables)
        table.each_reading([&](CellReading& r) {
            if (!is_number(r.cell.kind) || !r.cell.matches_ink) return;
            each_symbol_blob(r.ocr, r.blobs, [&](const std::string& symbol, const PixelRect& b) {
                if (is_digit(symbol) && b.h * 2 > r.digit_height)
                    (symbol == "1" ? ones : others).push_back(static_cast<double>(b.w) / b.h);
            });
        });
    if (ones.size() < kMinNumbersForWidth || others.size() < kMinNumbersForWidth) return;
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double one = median(ones), other = median(others);
    if (one > kNarrowOneShare * other) return;
    const double between = (one + other) / 2;
    const auto digits_fit = [&](const CellReading& r) {
        bool fit = true;
        each_symbol_blob(r.ocr, r.blobs, [&](const std::string& symbol, const PixelRect& b) {
            if (is_digit(symbol) && b.h * 2 > r.digit_height &&
                (static_cast<double>(b.w) / b.h < between) != (symbol == "1"))
                fit = false;
        });
        return fit;
    };
    for (TableReading& table : tables)
        table.each_reading([&](CellReading& r) {
            if (!is_number(r.cell.kind) || !r.cell.matches_ink || digits_fit(r)) return;
            r.cell.matches_ink = false;
            reader.second_look(r, [&](const CellReading& again) {
                return again.cell.well_formed && again.cell.matches_ink && digits_fit(again);
            });
        });
}

}  // namespace

PageScanner::PageScanner(PageImage image, OcrEngine& engine) : image_(std::move(image)), engine_(engine) {
    content_.width = image_.width;
    content_.height = image_.height;
    const Rulings rulings = find_rulings(image_);
    erase_rulings(image_, rulings);
    std::vector<Box>& lines = content_.objects.lines;
    lines.insert(lines.end(), rulings.horizontal.begin(), rulings.horizontal.end());
    lines.insert(lines.end(), rulings.vertical.begin(), rulings.vertical.end());
    scan_.dpi = image_.scanned_dpi;
    scan_.skew_degrees = image_.skew_degrees;
    scan_.rulings = static_cast<int>(lines.size());
    read_tables();
}

void PageScanner::read_tables() {
    const std::vector<Box> cells = find_cells(merge_edges(page_edges(content_.objects)));
    const std::vector<std::vector<Box>> tables = group_tables(cells);
    scan_.tables = static_cast<int>(tables.size());
    // Tesseract keeps its own copy of the image: specks go first.
    for (const Box& cell : cells) clear_specks_in(image_, pixel_rect(image_, inset(cell, kCellInset)));
    set_engine_page();
    const Box corner = corner_of(content_);
    CellReader reader(image_, engine_);
    std::vector<TableReading> readings;
    readings.reserve(tables.size());
    for (const std::vector<Box>& table_cells : tables) {
        TableReading& table = readings.emplace_back(table_cells, reader);
        table_areas_.push_back(table.area());
        const TableRole role = table.find_role(corner);
        table.read_for(role);
        if (role == TableRole::identity) {
            shows_identity_box_ = true;
            table.fill_identity(identity_box_);
        }
        if (role == TableRole::other && table.shows_a_label()) ++scan_.unread_code_tables;
        if (role == TableRole::code) {
            ++scan_.code_tables;
            const Box& a = table.area();
            for (const Box& line : content_.objects.lines)
                if (line.top == line.bottom && a.top - 1 <= line.top && line.top <= a.bottom + 1 && line.x0 < a.x1 &&
                    line.x1 > a.x0)
                    ++scan_.code_table_rulings;
            std::vector<PixelRect> glyphs = ink_blobs(image_, pixel_rect(image_, a));
            std::erase_if(glyphs, [&](const PixelRect& b) { return !is_glyph(image_, b); });
            scan_.code_table_text_lines += text_line_count(std::move(glyphs));
        }
    }
    check_number_widths(readings, reader);
    check_ones(readings, reader);
    for (TableReading& table : readings) table.collect(content_.objects.chars, scan_.cells, image_.scale);
}

void PageScanner::set_engine_page() { engine_.set_page(image_.grey.get(), image_.dpi()); }

std::string PageScanner::text_in(const Box& area) const {
    std::vector<const Char*> inside;
    for (const Char& c : content_.objects.chars)
        if (centre_in(c.box, area)) inside.push_back(&c);
    return chars_to_text(inside);
}

void PageScanner::read_free_text(const Box& area) {
    if (std::find(free_text_read_.begin(), free_text_read_.end(), area) != free_text_read_.end()) return;
    free_text_read_.push_back(area);
    const PixelRect rect = pixel_rect(image_, area);
    if (rect.empty()) return;
    const BoxHandle clip = made(boxCreate(rect.x, rect.y, rect.w, rect.h));
    const PixHandle grey = made(pixClipRectangle(image_.grey.get(), clip.get(), nullptr));
    const PixHandle ink = made(pixClipRectangle(image_.ink.get(), clip.get(), nullptr));
    for (const Box& table : table_areas_) {
        const Box overlap{std::max(table.x0, area.x0), std::max(table.top, area.top), std::min(table.x1, area.x1),
                          std::min(table.bottom, area.bottom)};
        const PixelRect t = pixel_rect(image_, overlap);
        if (overlap.x1 <= overlap.x0 || overlap.bottom <= overlap.top || t.empty()) continue;
        const BoxHandle inside = made(boxCreate(t.x - rect.x, t.y - rect.y, t.w, t.h));
        pixSetInRectArbitrary(grey.get(), inside.get(), 255);
        pixClearInRect(ink.get(), inside.get());
    }
    l_int32 dark = 0;
    pixCountPixels(ink.get(), &dark, nullptr);
    if (dark == 0) return;
    engine_.set_page(grey.get(), image_.dpi());
    const OcrText text = engine_.read(0, 0, rect.w, rect.h, OcrMode::text, OcrLayout::sparse);
    set_engine_page();
    place_text(text, image_.scale, rect.x, rect.y, content_.objects.chars);
    for (const OcrLine& line : text.lines) {
        OcrText one;
        one.lines.push_back(line);
        ScannedCell cell;
        cell.box = {rect.x / image_.scale, (rect.y + line.top) / image_.scale, (rect.x + rect.w) / image_.scale,
                    (rect.y + line.bottom) / image_.scale};
        cell.text = one.joined();
        cell.confidence = one.confidence();
        scan_.cells.push_back(std::move(cell));
    }
}

}  // namespace dalmiro::f29
