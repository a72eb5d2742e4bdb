#pragma once
// The form's rules for its values: amounts as printed and periods as year
// and month.

#include <optional>
#include <string_view>

namespace dalmiro::f29 {

// A period of the form: year and month.
struct Periodo {
    int year = 0;
    int month = 0;  // 1 to 12
};

// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double round_half_even(double x);

// An amount as printed on the form: every "." is a thousands separator and
// "," the decimal separator ("1.234,56" is 1234.56). Returns the whole number
// it rounds to, or nothing when the text is not a finite decimal number:
// an optional sign, digits with at most one decimal point, an optional
// exponent, white space around (no-break spaces too). Digit-group underscores
// ("1_000"), "inf" and "nan" are not amounts and stay text.
std::optional<double> parse_amount(std::string_view text);

// A sheet name read as year and month: four digits, then the month with one
// or two digits ("202301", "20231"), nothing else.
std::optional<Periodo> parse_periodo(std::string_view name);

}  // namespace dalmiro::f29
