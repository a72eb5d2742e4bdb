#pragma once
// What the text read from a scanned form's cells should look like: the
// headings of the code tables, codes, amounts, and the texts that tell the
// form's tables apart.

#include <optional>
#include <string>
#include <string_view>

namespace dalmiro::f29 {

// The heading of a code table that `text` is, allowing for one misread
// character (two in "Código") but not for another letter case:
// "Codigo" and "Cédigo" are "Código", "CÓDIGO" is no heading, as it is not
// for the reader of text PDFs.
std::optional<std::string> heading_label(std::string_view text);

// A line's code as the form prints it: one to four digits, a capital letter
// after them allowed ("20B").
bool is_well_formed_code(std::string_view text);

// An amount as the form prints it: an optional minus sign, digits in groups
// of three after the first, separated by dots, an optional decimal comma
// ("1.234.567", "-4.750", "10.000,5", "7,5"); or a rate ("0.25", "1,5").
bool is_well_formed_amount(std::string_view text);

// An amount read with a comma before its last three digits ("1.234,567"):
// the form prints no such decimals, so the comma is a misread dot.
std::string with_thousands_dots(std::string_view amount);

// The form's mark for a value it does not have, "S/I" (sin información).
inline constexpr std::string_view kNoInformationMark = "S/I";

// That mark where its I was read as an l, a 1, an i or a bar: "S/l" is "S/I".
std::string with_no_information_mark(std::string_view text);

// The form's box numbers ("[07]", "[03]", "[15]") with square brackets where
// they were read with round or curly ones, or a bar: "(07) 7737552356" is
// "[07] 7737552356".
std::string with_box_numbers(std::string_view text);

// The form's "N°" ("Retención 3% art. 42 N°1") where it was read as "N*":
// the form prints no asterisk after an N.
std::string with_degree_signs(std::string_view text);

// A value labelled by something that is no box number: "pn] 7897628816"
// where the form prints "[07] 7897628816".
bool garbled_box_number(std::string_view text);

// Text that the number readings can express (digits, dots, commas, hyphens,
// K, spaces) with at least one digit: worth reading again as a number.
bool reads_as_number(std::string_view text);

// Holds a RUT's check digit or letter after a hyphen: read as an identity.
bool looks_like_rut(std::string_view text);

// Lower case, without accents, every run of white space one space:
// "Tipo de  Declaración" -> "tipo de declaracion".
std::string folded(std::string_view text);

}  // namespace dalmiro::f29
