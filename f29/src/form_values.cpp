/*
 * Turns printed amounts and period names into numbers, answering nothing for a text that does not
 * fit the expected form. parse_amount rewrites the Chilean notation into the C one, lets
 * is_decimal decide whether it is a number, converts it and rounds to whole pesos; is_underflow
 * settles the case of a number outside the range of a double. parse_periodo works alone on plain
 * digits.
 */
#include "f29/form_values.hpp"

#include "text/white_space.hpp"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace dalmiro::f29 {

// std::nearbyint follows the thread's rounding mode, so another mode is set aside for the call and
// restored afterwards. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double round_half_even(double x) {
    const int mode = std::fegetround();
    if (mode == FE_TONEAREST) return std::nearbyint(x);
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(mode);
    return r;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. [digits]] | [sign] . digits, then an optional exponent.
// No "inf", "nan", underscores, hexadecimal or non-ASCII digits.
bool is_decimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    // Digits on one side of the point are enough, so "5." and ".5" pass, while an empty text, "-"
    // and "." do not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == s.size();
}

// True when a decimal text that does not fit a double is too small rather than too large.
bool is_underflow(std::string_view s) {
    // Positions count digits only, not the point. The text must have passed is_decimal, since its
    // first character is read unchecked.
    long long point_pos = -1, first_significant = -1, index = 0;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            point_pos = index;
            continue;
        }
        if (s[i] != '0' && first_significant < 0) first_significant = index;
        ++index;
    }
    if (first_significant < 0) return true;  // all zeros
    if (point_pos < 0) point_pos = index;
    long long exponent = 0;
    if (i < s.size()) {
        std::string_view e = s.substr(i + 1);
        const bool negative = !e.empty() && e[0] == '-';
        if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
        // The cap keeps a very long exponent from overflowing the integer.
        for (char c : e) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    // The sum places the first significant digit relative to the point. "1e400" gives 1 - 0 + 400
    // = 401, too large; "0.001e-400" gives 1 - 3 - 400 = -402, too small.
    return point_pos - first_significant + exponent <= 0;
}

}  // namespace

std::optional<double> parse_amount(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        // Dots are dropped as thousands separators and the comma becomes the decimal point:
        // "1.234,5" turns into "1234.5" and ends as 1234. Two commas leave two points, which
        // is_decimal refuses.
        if (c == '.') continue;
        clean.push_back(c == ',' ? '.' : c);
    }
    // PDF texts may carry no-break spaces around the amount.
    const std::string_view number = text::strip_white_space_and_separators(clean);
    if (!is_decimal(number)) return std::nullopt;

    // from_chars reads the C format whatever the process locale is; it takes no '+'.
    std::string_view body = number;
    // front() needs a character, which is_decimal has ensured.
    if (body.front() == '+') body.remove_prefix(1);
    double value = 0;
    const auto [parsed_end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (!is_underflow(number)) return std::nullopt;  // too large to be finite
        // from_chars leaves value untouched when out of range; an amount too small for a double
        // counts as zero.
        value = 0;
    } else if (error != std::errc{} || parsed_end != body.data() + body.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return round_half_even(value) + 0.0;  // + 0.0 turns -0 into 0
}

std::optional<Periodo> parse_periodo(std::string_view name) {
    // Four digits of year and one or two of month: "20243" and "202403" both give March 2024.
    if (name.size() != 5 && name.size() != 6) return std::nullopt;
    if (!std::all_of(name.begin(), name.end(), is_digit)) return std::nullopt;
    const auto number = [](std::string_view d) {
        int v = 0;
        for (char c : d) v = v * 10 + (c - '0');
        return v;
    };
    const int year = number(name.substr(0, 4));
    const int month = number(name.substr(4));
    if (year < 1 || month < 1 || month > 12) return std::nullopt;
    return Periodo{year, month};
}

}  // namespace dalmiro::f29
