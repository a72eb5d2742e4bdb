#pragma once
// The search for folio, RUT and period in the text of an F29's first page.
// Texts are UTF-8; matching works on Unicode code points.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dalmiro::f29 {

struct Identity;

struct IdentityFields {
    std::optional<std::string> folio;
    std::optional<std::string> rut;
    std::optional<std::string> periodo;
    bool complete() const { return folio && rut && periodo; }
};

// Every run of Unicode white space becomes one " "; none at either end.
std::string collapse_spaces(const std::string& text);

// Box number, "]" and value in the collapsed corner text: folio of 7 to 12
// digits, RUT of digits, dots and hyphens with an optional final k, period
// "20" and four digits.
IdentityFields search_corner(const std::string& clean_text);

// The numbers of the corner text, in order: a digit, then one or more digits,
// dots or hyphens, an optional final k, between word boundaries.
std::vector<std::string> candidate_numbers(const std::string& clean_text);

// Fills a missing folio or period from the corner's numbers.
void fill_from_candidates(IdentityFields& fields, const std::vector<std::string>& numbers);

// Fills the fields still missing from the collapsed text of the whole page.
void fill_from_page(IdentityFields& fields, const std::string& whole_page_text);

// The three stages in order: the corner's text (uncollapsed), its numbers,
// then the whole page, whose text `whole_page_text` gives only when the corner
// leaves a field missing.
IdentityFields search_identity(const std::string& corner_text, const std::function<std::string()>& whole_page_text);

// The identity box as the SII prints it, anywhere in `page_text`: "FOLIO
// [07]" and its digits, "RUT [03]" and a RUT with its hyphen and check digit,
// "PERIODO [15]" and a period yyyymm. What a later page of a document needs
// to start a declaration of its own.
IdentityFields search_identity_box(const std::string& page_text);

// The identity when all three fields were found; throws
// std::logic_error otherwise (callers ask complete() first).
Identity complete_identity(const IdentityFields& fields);

}  // namespace dalmiro::f29
