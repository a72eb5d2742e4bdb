#pragma once
// How GoogleTest shows a workbook cell when a comparison fails: its kind and
// value, then the parts of its style that differ from the default, instead of
// the bytes of the object. Every test file that compares cells includes it
// (through workbook_test_support.hpp or directly).

#include "workbook/model.hpp"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <string>

namespace dalmiro::workbook {

inline const char* border_name(Border b) {
    return b == Border::thin ? "thin" : b == Border::medium ? "medium" : "none";
}

inline void PrintTo(const Style& s, std::ostream* os) {
    if (s.is_default()) {
        *os << "{}";
        return;
    }
    *os << "{";
    const char* sep = "";
    const auto part = [&](const std::string& text) {
        *os << sep << text;
        sep = ", ";
    };
    if (s.bold) part("bold");
    if (s.top != Border::none || s.right != Border::none || s.bottom != Border::none || s.left != Border::none)
        part(std::string("borders ") + border_name(s.top) + "/" + border_name(s.right) + "/" + border_name(s.bottom) +
             "/" + border_name(s.left) + " (top/right/bottom/left)");
    if (s.halign != HAlign::general)
        part(std::string("align ") + (s.halign == HAlign::left     ? "left"
                                      : s.halign == HAlign::center ? "center"
                                                                   : "right"));
    if (s.valign != VAlign::bottom) part(std::string("valign ") + (s.valign == VAlign::top ? "top" : "center"));
    if (!s.num_format.empty()) part("format \"" + s.num_format + "\"");
    if (s.fill) {
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%06X", static_cast<unsigned>(*s.fill));
        part(std::string("fill ") + rgb);
    }
    *os << "}";
}

// The shortest text that reads back as the same double.
inline std::string shortest(double x) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
    return std::string(buffer, end);
}

inline void PrintTo(const Cell& c, std::ostream* os) {
    switch (c.kind) {
        case Cell::Kind::empty: *os << "empty"; break;
        case Cell::Kind::number: *os << "number " << shortest(c.number); break;
        case Cell::Kind::text: *os << "text \"" << c.text << "\""; break;
        case Cell::Kind::formula:
            *os << "formula =" << c.text;
            if (c.has_cached) *os << " (cached " << shortest(c.number) << ")";
            break;
    }
    *os << " ";
    PrintTo(c.style, os);
}

}  // namespace dalmiro::workbook
