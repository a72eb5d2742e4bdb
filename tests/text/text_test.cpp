// The text rules every layer shares: UTF-8 decoding, the two kinds of white
// space, the controls XML cannot carry, and paths from UTF-8 text.

#include "support/files.hpp"
#include "text/utf8.hpp"
#include "text/utf8_path.hpp"
#include "text/white_space.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace dalmiro::text {
namespace {

// Each code point of the text, nothing for each malformed byte.
std::vector<std::optional<char32_t>> decode(std::string_view utf8) {
    std::vector<std::optional<char32_t>> out;
    // The loop has no increment of its own: next_code_point moves i forward, and it has to do so
    // on a malformed byte too, or the loop would not end.
    for (std::size_t i = 0; i < utf8.size();) out.push_back(next_code_point(utf8, i));
    return out;
}

TEST(Utf8, DecodesWellFormedTextAndRefusesEachMalformedByte) {
    using D = std::vector<std::optional<char32_t>>;
    // An empty optional stands for one refused byte. A sequence cut short therefore gives one per
    // byte, not one for the whole: E2 82 at the end of the text yields two.
    const std::optional<char32_t> bad;
    struct Case {
        const char* name;
        std::string bytes;
        D decoded;
    };
    // The malformed rows are bytes a careless decoder would accept. C0 A0 and E0 80 A0 both carry
    // the bits of U+0020, ED A0 80 those of the surrogate U+D800, and F4 90 80 80 those of
    // U+110000, one past the last code point.
    const Case cases[] = {
        {"ascii", "a1", D{U'a', U'1'}},
        {"two, three and four bytes", "ñ€😀", D{U'ñ', U'€', U'😀'}},
        {"the ends of the range", "\x7F\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", D{0x7F, 0x80, 0xFFFF, 0x10FFFF}},
        {"stray continuation byte", "a\x80z", D{U'a', bad, U'z'}},
        {"cut short at the end", "a\xE2\x82", D{U'a', bad, bad}},
        {"lead byte before ASCII", "\xC3z", D{bad, U'z'}},
        {"overlong space", "\xC0\xA0", D{bad, bad}},
        {"overlong three-byte form", "\xE0\x80\xA0", D{bad, bad, bad}},
        {"surrogate", "\xED\xA0\x80", D{bad, bad, bad}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", D{bad, bad, bad, bad}},
        {"never a lead byte", "\xFF", D{bad}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes), c.decoded) << c.name;
        // Validity is derived from the expected decoding, so a new case needs no separate flag:
        // one refused byte makes the whole text invalid.
        const bool well_formed = std::find(c.decoded.begin(), c.decoded.end(), bad) == c.decoded.end();
        EXPECT_EQ(is_valid_utf8(c.bytes), well_formed) << c.name;
        // Malformed cases stop here, since the round trip dereferences each code point and a
        // refused byte has none.
        if (!well_formed) continue;
        std::string encoded;
        for (const auto& cp : c.decoded) append_utf8(encoded, *cp);
        EXPECT_EQ(encoded, c.bytes) << c.name;
        EXPECT_EQ(code_point_count(c.bytes), c.decoded.size()) << c.name;
    }
    EXPECT_TRUE(is_valid_utf8(""));
}

// Unicode's White_Space property, and what Python's str.isspace() adds to it.
const std::set<char32_t> kWhiteSpace{0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                     0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                     0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
// These four controls lie outside White_Space, so the first predicate must reject them and the
// second accept them.
const std::set<char32_t> kSeparators{0x1C, 0x1D, 0x1E, 0x1F};

// The sweep compares both predicates with the sets at every value, surrogates included, so an
// extra member fails as surely as a missing one. ASSERT stops at the first mismatch instead of
// printing up to a million.
TEST(WhiteSpace, BothSetsExactlyOverEveryCodePoint) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool white = kWhiteSpace.contains(c);
        ASSERT_EQ(is_white_space(c), white) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(is_white_space_or_separator(c), white || kSeparators.contains(c))
            << std::hex << static_cast<unsigned>(c);
    }
}

TEST(WhiteSpace, StripAndAllSpaceTakeSeparatorsToo) {
    EXPECT_TRUE(is_all_white_space_or_separators(" \t\u00A0\u2003\u3000\u2028\u0085\x1F"));
    // Empty text is not "all space", although no character in it breaks the rule.
    EXPECT_FALSE(is_all_white_space_or_separators(""));
    EXPECT_FALSE(is_all_white_space_or_separators("\u200B"));  // zero width: not space
    EXPECT_FALSE(is_all_white_space_or_separators(" a "));
    EXPECT_FALSE(is_all_white_space_or_separators("\xC0\xA0"));  // an overlong space is no space

    // Only the two ends are trimmed; white space between other characters stays, as the "a \n b"
    // case shows.
    EXPECT_EQ(strip_white_space_and_separators("\u00A0 1.234 \n\u3000"), "1.234");
    EXPECT_EQ(strip_white_space_and_separators("\x1C-5\x1F"), "-5");
    EXPECT_EQ(strip_white_space_and_separators(" a \n b "), "a \n b");
    EXPECT_EQ(strip_white_space_and_separators("\u200Bx\u200B"), "\u200Bx\u200B");
    EXPECT_EQ(strip_white_space_and_separators(" \t "), "");
    EXPECT_EQ(strip_white_space_and_separators(" \xFF "), "\xFF");  // a malformed byte stays
}

TEST(Controls, XmlCarriesTabLineFeedAndCarriageReturnOnly) {
    // Values below 0x80 take a single UTF-8 byte, so the cast to char below is enough. 0x7F is not
    // counted as outside XML.
    for (char32_t c = 0; c < 0x80; ++c) {
        const bool outside_xml = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
        EXPECT_EQ(is_control_outside_xml(c), outside_xml) << static_cast<unsigned>(c);
        // The count-and-character constructor keeps the byte for c = 0, where a C string would
        // end. The control sits between other characters, so finding it takes a scan of the text.
        EXPECT_EQ(has_control_outside_xml("a" + std::string(1, static_cast<char>(c)) + "ñ"), outside_xml)
            << static_cast<unsigned>(c);
        EXPECT_EQ(is_c0_control(c), c < 0x20);
    }
    EXPECT_FALSE(has_control_outside_xml("\u0085\u2028"));  // C1 and other controls are not C0
}

TEST(Utf8Path, NonAsciiNamesRoundTripAndNameTheFile) {
    const testing::TempDir temp("dalmiro-text");
    const fs::path& dir = temp.path();
    const std::string name = "Declaraciones año 2023 🚚.pdf";
    // The path is joined as UTF-8 text and converted once. Further down the file is read through a
    // u8 literal instead, so a wrong conversion here cannot hide behind the same mistake there.
    const fs::path path = path_from_utf8(utf8_from_path(dir) + "/" + name);
    std::FILE* file = open_file(path, "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(std::fputs("x", file), 0);  // any non-negative value: msvcrt gives 0, glibc 1
    // Closing flushes the byte, which has to reach the file before it is read back.
    std::fclose(file);
    EXPECT_EQ(testing::file_bytes(dir / fs::path(u8"Declaraciones año 2023 🚚.pdf")), "x");
    EXPECT_EQ(open_file(dir / "missing.pdf", "rb"), nullptr);
    EXPECT_EQ(utf8_from_path(path.filename()), name);
    EXPECT_EQ(utf8_file_name(utf8_from_path(path)), name);
}

}  // namespace
}  // namespace dalmiro::text
