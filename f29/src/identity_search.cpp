/*
 * Finds the folio, RUT and period of a declaration by regular expressions, in two separate ways.
 * search_identity goes from the strictest evidence to the loosest: numbered boxes in the corner,
 * bare numbers there, then boxes on the whole page, and a later stage fills only what is still
 * missing. search_identity_box makes a single pass with patterns that also demand the printed
 * labels. Either may return incomplete fields, so complete() must be asked before
 * complete_identity.
 */
#include "identity_search.hpp"

#include "f29/identity.hpp"
#include "text/white_space.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace dalmiro::f29 {
namespace {

// A word character is a letter or a decimal digit of any script, or "_". ICU's
// own \b also counts combining marks and other connector punctuation as word
// characters, so the boundary is spelt out with look-arounds.
#define WORD_CHAR "[\\p{L}\\p{Nd}_]"
// True where exactly one side is a word character, and so also at either end of the text beside
// one. The look-arounds consume nothing.
#define BOUNDARY "(?:(?<=" WORD_CHAR ")(?!" WORD_CHAR ")|(?<!" WORD_CHAR ")(?=" WORD_CHAR "))"

// Corner and page patterns hold the value in group 1, the group first_group returns; a new pattern
// must do the same.
constexpr const char* kFolioArea = "0?7\\s*\\]\\s*(\\d{7,12})";
constexpr const char* kRutArea = "0?3\\s*\\]\\s*([\\d\\.-]+k?)";
constexpr const char* kPeriodoArea = "15\\s*\\]\\s*(20\\d{4})";
// Takes at least two characters. The closing boundary makes the match give back trailing
// punctuation: "123-" before a space yields "123".
constexpr const char* kCandidate = BOUNDARY "\\d[\\d\\.-]+k?" BOUNDARY;
// Accepts a folio of any length, unlike the corner pattern with its 7 to 12 digits.
constexpr const char* kFolioOnPage = "0?7\\s*\\]\\s*(\\d+)";
// Like the corner search, the whole-page search keeps a final k of the RUT.
constexpr const char* kRutOnPage = "0?3\\s*\\]\\s*([\\d\\.-]+k?)";
constexpr const char* kPeriodoOnPage = "15\\s*\\]\\s*(\\d+)";
// The look-ahead refuses a run of 13 digits or more instead of cutting it to 12.
constexpr const char* kFolioBox = "FOLIO\\s*\\[\\s*0?7\\s*\\]\\s*(\\d{7,12})(?!\\d)";
// The dots between groups of three are optional, so "12.345.678-k" and "12345678-k" both match.
// The hyphen and check digit are required, and no letter or digit may follow.
constexpr const char* kRutBox = "RUT\\s*\\[\\s*0?3\\s*\\]\\s*(\\d{1,3}(?:\\.?\\d{3})*-[\\dk])(?![\\p{L}\\p{Nd}])";
constexpr const char* kPeriodoBox = "PERIODO\\s*\\[\\s*15\\s*\\]\\s*(20\\d{4})(?!\\d)";

#undef BOUNDARY
#undef WORD_CHAR

icu::UnicodeString unicode(const std::string& utf8) { return icu::UnicodeString::fromUTF8(utf8); }

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The matcher refers to the text and does not copy it, so the text must outlive the matcher; never
// pass a temporary.
std::unique_ptr<icu::RegexMatcher> matcher(const char* pattern, const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    // Letter case only matters for the k of a RUT.
    auto m = std::make_unique<icu::RegexMatcher>(unicode(pattern), text, UREGEX_CASE_INSENSITIVE, status);
    // The patterns are constants of this code, so one that does not compile is raised as a
    // programming error and not taken for a text without a match.
    if (U_FAILURE(status)) throw std::logic_error(std::string("patrón inválido: ") + pattern);
    return m;
}

// The first group of the earliest match, if any.
std::optional<std::string> first_group(const char* pattern, const icu::UnicodeString& text) {
    auto m = matcher(pattern, text);
    UErrorCode status = U_ZERO_ERROR;
    // A failure of ICU during the search is treated like no match.
    if (!m->find(status) || U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString group = m->group(1, status);
    if (U_FAILURE(status)) return std::nullopt;
    return utf8(group);
}

void fill(std::optional<std::string>& field, const char* pattern, const icu::UnicodeString& text) {
    if (!field) field = first_group(pattern, text);
}

bool looks_like_folio(const std::string& candidate) {
    icu::UnicodeString digits = unicode(candidate);
    digits.findAndReplace(u".", u"").findAndReplace(u"-", u"");
    return digits.countChar32() >= 9 && (digits.startsWith(u"8") || digits.startsWith(u"9"));
}

bool looks_like_period(const std::string& candidate) {
    const icu::UnicodeString text = unicode(candidate);
    return text.countChar32() == 6 && text.startsWith(u"20");
}

}  // namespace

std::string collapse_spaces(const std::string& text) {
    const icu::UnicodeString in = unicode(text);
    icu::UnicodeString out;
    bool pending_space = false;
    // Moves by code point, so a character stored as two UTF-16 units is not split.
    for (int32_t i = 0; i < in.length(); i = in.moveIndex32(i, 1)) {
        const UChar32 c = in.char32At(i);
        if (text::is_white_space(static_cast<char32_t>(c))) {
            // A space is only noted here and written before the next visible character. Blanks at
            // the start are dropped because the output is still empty, and blanks at the end
            // because nothing follows: " a \n b " gives "a b".
            pending_space = !out.isEmpty();
            continue;
        }
        if (pending_space) out.append(u' ');
        pending_space = false;
        out.append(c);
    }
    return utf8(out);
}

IdentityFields search_corner(const std::string& clean_text) {
    const icu::UnicodeString text = unicode(clean_text);
    IdentityFields fields;
    fields.folio = first_group(kFolioArea, text);
    fields.rut = first_group(kRutArea, text);
    fields.periodo = first_group(kPeriodoArea, text);
    return fields;
}

std::vector<std::string> candidate_numbers(const std::string& clean_text) {
    const icu::UnicodeString text = unicode(clean_text);
    auto m = matcher(kCandidate, text);
    std::vector<std::string> numbers;
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status) && U_SUCCESS(status)) numbers.push_back(utf8(m->group(status)));
    return numbers;
}

void fill_from_candidates(IdentityFields& fields, const std::vector<std::string>& numbers) {
    for (const std::string& n : numbers) {
        // The first fitting number wins and keeps its dots and hyphens. A RUT is not taken from
        // bare numbers, so it stays missing for the page stage.
        if (!fields.folio && looks_like_folio(n)) fields.folio = n;
        if (!fields.periodo && looks_like_period(n)) fields.periodo = n;
    }
}

void fill_from_page(IdentityFields& fields, const std::string& whole_page_text) {
    const icu::UnicodeString text = unicode(whole_page_text);
    fill(fields.folio, kFolioOnPage, text);
    fill(fields.rut, kRutOnPage, text);
    fill(fields.periodo, kPeriodoOnPage, text);
}

IdentityFields search_identity(const std::string& corner_text, const std::function<std::string()>& whole_page_text) {
    const std::string clean_text = collapse_spaces(corner_text);
    IdentityFields fields = search_corner(clean_text);
    if (!fields.complete()) fill_from_candidates(fields, candidate_numbers(clean_text));
    // The whole page's text is asked for at most once, and not at all when the corner sufficed.
    if (!fields.complete()) fill_from_page(fields, collapse_spaces(whole_page_text()));
    return fields;
}

IdentityFields search_identity_box(const std::string& page_text) {
    IdentityFields box;
    // Cheap checks first: most pages of a long document show no box at all.
    if (page_text.find("FOLIO") == std::string::npos || page_text.find("PERIODO") == std::string::npos) return box;
    // The text is searched uncollapsed; the patterns allow blanks and line breaks between label,
    // box number and value.
    const icu::UnicodeString text = unicode(page_text);
    box.folio = first_group(kFolioBox, text);
    box.rut = first_group(kRutBox, text);
    box.periodo = first_group(kPeriodoBox, text);
    return box;
}

Identity complete_identity(const IdentityFields& fields) {
    if (!fields.complete()) throw std::logic_error("complete_identity: a field is missing");
    return Identity{*fields.folio, *fields.rut, *fields.periodo};
}

}  // namespace dalmiro::f29
