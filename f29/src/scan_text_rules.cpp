/*
 * Repairs and judges short texts that OCR read from the cells of a form. Some functions rewrite
 * particular misreadings and return the text unchanged where their pattern does not fit; others
 * answer whether a text has the shape of a code, an amount or a RUT. They share no changing state
 * and need no order of calls. The patterns work on bytes, while headings and folding work on code
 * points, so that an accented letter counts as one character.
 */
#include "scan_text_rules.hpp"

#include "text/utf8.hpp"
#include "text/white_space.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <regex>
#include <vector>

namespace dalmiro::f29 {
namespace {

// A malformed sequence becomes U+FFFD, which then counts as one wrong character in edit_distance
// instead of ending the comparison.
std::u32string code_points(std::string_view utf8) {
    std::u32string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::optional<char32_t> c = text::next_code_point(utf8, i);
        out += c.value_or(U'\uFFFD');
    }
    return out;
}

// Levenshtein distance in a single row: row[j] still holds the cost for the previous prefix of a
// until it is overwritten, and diagonal keeps the value that overwriting would lose. "Cédigo"
// against "Código" gives 1, for one replaced letter.
std::size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A capital, then small letters only (whatever else is among them).
bool has_heading_case(const std::u32string& word) {
    if (word.empty() || !u_isupper(static_cast<UChar32>(word.front()))) return false;
    return std::none_of(word.begin() + 1, word.end(), [](char32_t c) { return u_isupper(static_cast<UChar32>(c)); });
}

struct Heading {
    std::u32string label;
    std::size_t misreads;  // characters that may be misread
};

// No word can fit two headings, because each pair of labels is further apart than their two
// allowances added together, so the order here does not matter. A new label or a larger allowance
// needs that checked again.
const std::array<Heading, 3>& headings() {
    static const std::array<Heading, 3> all{{{U"Código", 2}, {U"Glosa", 1}, {U"Valor", 1}}};
    return all;
}

bool full_match(std::string_view text, const std::regex& pattern) {
    return std::regex_match(text.begin(), text.end(), pattern);
}

}  // namespace

std::optional<std::string> heading_label(std::string_view text) {
    std::u32string word = code_points(text);
    // What is left of a ruling or a speck beside the word.
    const auto not_letter = [](char32_t c) { return !u_isalpha(static_cast<UChar32>(c)); };
    word.erase(word.begin(), std::find_if_not(word.begin(), word.end(), not_letter));
    word.erase(std::find_if_not(word.rbegin(), word.rend(), not_letter).base(), word.end());
    if (!has_heading_case(word)) return std::nullopt;
    for (const Heading& h : headings()) {
        if (edit_distance(word, h.label) <= h.misreads) {
            std::string out;
            for (char32_t c : h.label) text::append_utf8(out, c);
            return out;
        }
    }
    return std::nullopt;
}

bool is_well_formed_code(std::string_view text) {
    static const std::regex code("[0-9]{1,4}[A-Z]?");
    return full_match(text, code);
}

bool is_well_formed_amount(std::string_view text) {
    static const std::regex amount("-?[0-9]{1,3}(\\.[0-9]{3})*(,[0-9]+)?");
    static const std::regex rate("[0-9]{1,2}[.,][0-9]{1,2}");
    // A longer run without dots, such as "1234", fits neither pattern, while "0.25" fails as an
    // amount and passes as a rate.
    return full_match(text, amount) || full_match(text, rate);
}

std::string with_thousands_dots(std::string_view amount) {
    std::string out(amount);
    const auto digit = [&](std::size_t i) { return i < out.size() && out[i] >= '0' && out[i] <= '9'; };
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != ',' || i == 0 || !digit(i - 1)) continue;
        // The comma needs a digit before it and exactly three after it: "10.000,5" stays as it is,
        // and in "1,234,567" both commas become dots.
        const bool three = digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4);
        if (three && (i + 4 == out.size() || out[i + 4] == '.' || out[i + 4] == ',')) out[i] = '.';
    }
    return out;
}

std::string with_box_numbers(std::string_view text) {
    // The white space after the closing bracket is only looked at, not consumed, so that a second
    // box number right behind it can still match.
    static const std::regex box("(^|\\s)[\\[({|]\\s?([0-9]{2})\\s?[\\])}|](?=\\s|$)");
    return std::regex_replace(std::string(text), box, "$1[$2]");
}

std::string with_no_information_mark(std::string_view text) {
    if (text.size() == 3 && text.substr(0, 2) == "S/" &&
        std::string_view("lI1i|").find(text[2]) != std::string_view::npos)
        return std::string(kNoInformationMark);
    return std::string(text);
}

std::string with_degree_signs(std::string_view text) {
    static const std::regex misread("N\\*(?=[0-9 ]|$)");
    return std::regex_replace(std::string(text), misread, "N°");
}

bool garbled_box_number(std::string_view text) {
    static const std::regex labelled("\\S+\\s+[0-9][0-9.\\-K]{4,}");
    static const std::regex box("\\[[0-9]{2}\\]\\s+[0-9][0-9.\\-K]{4,}");
    return full_match(text, labelled) && !full_match(text, box);
}

bool reads_as_number(std::string_view text) {
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != ',' && c != '-' && c != 'K' && c != ' ')
            return false;
    }
    return digit;
}

bool looks_like_rut(std::string_view text) {
    // The dot in the pattern matches no line break, so a text of several lines fails.
    static const std::regex rut(".*[0-9]-[0-9K]");
    return full_match(text, rut);
}

std::string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toLower();
    icu::UnicodeString decomposed;
    if (U_SUCCESS(status)) decomposed = nfd->normalize(s, status);
    if (U_FAILURE(status)) decomposed = s;
    icu::UnicodeString kept;
    bool blank = false;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        // Decomposition has split "ó" into "o" and a mark, so dropping the mark leaves the plain
        // letter.
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        if (text::is_white_space(static_cast<char32_t>(c))) {
            // A blank is only noted here and written before the next kept character, so leading
            // and trailing white space disappears.
            blank = !kept.isEmpty();
            continue;
        }
        if (blank) kept.append(u' ');
        blank = false;
        kept.append(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

}  // namespace dalmiro::f29
