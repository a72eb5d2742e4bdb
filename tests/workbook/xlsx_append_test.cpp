// Appending a sheet by copying the rest of the file: the result reads back
// exactly as a whole-workbook save would, the other parts are copied as
// stored, and every case it cannot promise that for leaves the file alone.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "report/period_sheet.hpp"
#include "workbook/xlsx_append.hpp"
#include "workbook_test_support.hpp"

#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using namespace dalmiro::workbook;
using dalmiro::testing::file_bytes;
using dalmiro::testing::header_style;
using dalmiro::testing::TempDir;

namespace {

// A check receives the names of the sheets already in the file and refuses by throwing, as the
// lambda in TakenNameIsRefusedWithTheUsualMessage does. This one returns quietly, so any refusal
// in a test that passes it comes from the append itself.
const SheetNameCheck accept_any = [](const std::vector<std::string>&) {};

// A period sheet with the header and `n` rows, with texts and numbers that
// need care in XML: entities, escapes, line breaks, spaces at the ends.
Sheet period_sheet(const std::string& name, int n) {
    // Some of these break without special care: a raw carriage return is turned into a line feed
    // by an XML parser, "_x0041_" would read back as "A" unless its underscore is escaped, and
    // "1.234.567" and "=SUM(A1)" must stay text instead of becoming a number or a formula.
    static const std::vector<std::string> texts = {"1.234.567",
                                                   "a & b < c > d \"e\" 'f'",
                                                   "_x0041_ y _x005F_",
                                                   "línea 1\nlínea 2\ttab",
                                                   "con\rretorno",
                                                   "  espacios  ",
                                                   "   ",
                                                   "✅ 日本 𝄞",
                                                   "=SUM(A1)",
                                                   "Folio"};
    // The long values test the digits written: 12345678901234567.0 lies above 2^53, where doubles
    // are no longer one apart, and 0.1 has no exact binary form, so too few digits would read back
    // as another number.
    static const std::vector<double> numbers = {20,    0,    -1234.5, 0.1,  48,    123456789012345, 12345678901234567.0,
                                                1e300, 1e-7, 538,     -0.0, 2.5e16};
    Sheet s(name);
    s.set(0, 0, Cell::str("Código", header_style()));
    s.set(0, 1, Cell::str("Valor", header_style()));
    s.set(0, 2, Cell::str("Glosa", header_style()));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Column 0 mixes both kinds of cell: i = 2, 5, 8 and so on give a text, the others a
        // number. From i = 12 the row index is added so that the second round differs from the
        // first; i = 12 gives 20 + 12 = 32.
        if (i % 3 == 2)
            s.set(i + 1, 0, Cell::str(texts[k % texts.size()]));
        else
            s.set(i + 1, 0, Cell::num(numbers[k % numbers.size()] + (i >= 12 ? i : 0)));
        // The offsets 3 and 5 put different texts side by side: row i = 0 takes texts[3] here and
        // texts[5] in the next column.
        s.set(i + 1, 1, Cell::str(texts[(k + 3) % texts.size()]));
        // Three forms of the last column matter to a reader: no cell at all (i = 1, 5, ...), a
        // cell holding an empty text (i = 3, 7, ...) and a filled cell.
        if (i % 4 != 1) s.set(i + 1, 2, Cell::str(i % 4 == 3 ? "" : texts[(k + 5) % texts.size()]));
    }
    return s;
}

// The defaulted comparison covers the raw bytes as well as the sizes, checksum, method and time,
// so an entry that was unpacked and packed again with other settings counts as different even when
// its content is the same.
struct EntryFacts {
    zip_uint64_t comp_size, size;
    zip_uint32_t crc;
    zip_uint16_t method;
    time_t mtime;
    std::string raw;  // the stored (compressed) bytes
    bool operator==(const EntryFacts&) const = default;
};

// Every entry of a package with what it stores.
std::map<std::string, EntryFacts> package_entries(const fs::path& p) {
    std::map<std::string, EntryFacts> out;
    int error = 0;
    zip_t* z = zip_open(p.string().c_str(), ZIP_RDONLY, &error);
    // A package that cannot be opened gives an empty map, so the caller's checks on the entries
    // fail instead of this helper.
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_index(z, index, 0, &st);
        // The buffer gets the compressed size because the read below takes the stored bytes, not
        // the unpacked content.
        EntryFacts facts{st.comp_size, st.size, st.crc, st.comp_method, st.mtime, std::string(st.comp_size, '\0')};
        // ZIP_FL_COMPRESSED hands over the bytes without inflating them. A plain read would return
        // equal content for two different compressions and hide a repacked entry.
        if (zip_file_t* f = zip_fopen_index(z, index, ZIP_FL_COMPRESSED)) {
            zip_fread(f, facts.raw.data(), facts.raw.size());
            zip_fclose(f);
        }
        // The name belongs to the archive and dies with zip_discard below; the map's key is a copy
        // of it.
        out[st.name] = std::move(facts);
    }
    zip_discard(z);
    return out;
}

// The unpacked content of one part. A package that does not open or lacks the part gives an empty
// string, so a search in the result finds nothing and the test fails there.
std::string part_text(const fs::path& p, const std::string& name) {
    int error = 0;
    zip_t* z = zip_open(p.string().c_str(), ZIP_RDONLY, &error);
    if (!z) return {};
    std::string text;
    zip_stat_t st;
    if (zip_stat(z, name.c_str(), 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
            text.resize(st.size);
            zip_fread(f, text.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_discard(z);
    return text;
}

// Replaces the entry `name` of the package at `p` (adds it when missing).
void put_part(const fs::path& p, const std::string& name, const std::string& text) {
    int error = 0;
    zip_t* z = zip_open(p.string().c_str(), 0, &error);
    // The ASSERT macros leave only this function, which must return void for them to compile; the
    // calling test goes on after a failure here.
    ASSERT_TRUE(z);
    // The source refers to the caller's text without copying it, and libzip reads it when the
    // archive is closed. The text must therefore outlive zip_close, which holds because both
    // happen within this call.
    ASSERT_GE(zip_file_add(z, name.c_str(), zip_source_buffer(z, text.data(), text.size(), 0), ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(z), 0);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so `to` may contain `from`: adding a
    // relationship in front of "</Relationships>" replaces that tag with text that ends in it, and
    // must not match again. `from` must not be empty.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A summary-like sheet: formats the period sheets' file does not hold yet,
// formulas with and without results, merged ranges, column widths and a
// frozen pane.
Sheet styled_sheet(const std::string& name, CellRef freeze) {
    Sheet d(name);
    Style amount;
    amount.num_format = "#,##0";
    amount.halign = HAlign::right;
    amount.fill = 0xFFFF00;
    // Starts as a copy of `amount`, so it keeps the number format and the right alignment; the
    // inherited fill is taken away again below.
    Style total = amount;
    total.bold = true;
    total.top = Border::medium;
    total.fill.reset();
    Style custom;
    custom.num_format = "0.000;[Red]-0.000";
    custom.valign = VAlign::center;
    custom.left = Border::thin;
    d.set(0, 0, Cell::str("Periodo", header_style()));
    // A cell with a style and no text, the lower half of the merged A1:A2. Its frame has to
    // survive although it has no value.
    d.set(1, 0, Cell{.style = header_style()});
    d.set(2, 0, Cell::str("enero 2023"));
    d.set(2, 1, Cell::num(1234567, amount));
    d.set(2, 2, Cell::num(-0.125, custom));
    // B4 sums the single cell B3, so the stored result matches what a recalculation would give.
    // The formula in the next cell carries no result and has quotes, an ampersand and angle
    // brackets to escape.
    d.set(3, 1, Cell::formula("SUM(B3:B3)", 1234567.0, total));
    d.set(3, 2, Cell::formula("B3*2 & \"<x>\""));
    d.set(5, 0, Cell::str("Las columnas en amarillo no están en el F29."));
    d.merges.push_back({0, 0, 1, 0});
    // Row 6 from A to W, columns 0 to 22: the same 23 columns that get the width 14 below. The
    // three after them differ from it and from each other.
    d.merges.push_back({5, 0, 5, 22});
    for (int c = 0; c < 23; ++c) d.col_widths[c] = 14;
    d.col_widths[23] = 20.5;
    d.col_widths[24] = 0.5;
    d.col_widths[25] = 3;
    d.freeze = freeze;
    return d;
}

// `whole` is a model in memory that follows each change made to appended.xlsx. At the end it is
// saved in one go to a second file, and both files are loaded and compared, so a step that changes
// only one of the two makes the test fail.
TEST(XlsxAppend, AppendedWorkbookReadsBackAsTheWholeSave) {
    struct Case {
        const char* what;
        bool styled_in_file;  // the file starts with a styled sheet of its own
        bool styled_appended;  // a styled sheet is appended after the period sheets
        bool summary_in_front;  // a styled sheet is added in front, active
        bool inserted = false;  // sheets inserted first, between others and last, not active
    };
    const Case cases[] = {
        {"period sheets only", false, false, false},
        {"a styled sheet in the file first", true, false, false},
        {"a styled sheet appended last", false, true, false},
        {"a summary added in front, active", false, false, true},
        {"a styled file and a summary in front", true, false, true},
        {"sheets inserted at places", false, false, false, true},
        {"sheets inserted into a styled file, then a summary", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Workbook whole;
        if (c.styled_in_file) whole.sheets.push_back(styled_sheet("Portada", CellRef{1, 1}));
        whole.sheets.push_back(period_sheet("202301", 40));
        whole.active = 0;
        save(whole, dir / "appended.xlsx");
        // Adds 202302 to 202307 with 20, 31, 40, 51, 60 and 71 rows under the header. Each append
        // works on the file the previous one left.
        for (int i = 2; i <= 7; ++i) {
            Sheet next = period_sheet("20230" + std::to_string(i), 10 * i + i % 2);
            // The append comes before the move into the model, since `next` is empty of its
            // content afterwards.
            ASSERT_TRUE(append_sheet(dir / "appended.xlsx", next, accept_any)) << next.name;
            whole.sheets.push_back(std::move(next));
        }
        if (c.styled_appended) {
            Sheet last = styled_sheet("Anexo", CellRef{0, 2});
            ASSERT_TRUE(append_sheet(dir / "appended.xlsx", last, accept_any));
            whole.sheets.push_back(std::move(last));
        }
        if (c.inserted) {
            // Each index as the names give it; the sheet that was active stays so.
            for (const auto& [name, index] :
                 {std::pair<std::string, std::size_t>{"Inicio", 0}, {"Medio", 3}, {"Final", 99}, {"Segunda", 1}}) {
                Sheet added = period_sheet(name, 6);
                // The index is chosen by a callback that gets the names in the file. It is copied
                // with an init capture because not all compilers let a lambda capture a structured
                // binding directly.
                ASSERT_TRUE(insert_sheet(dir / "appended.xlsx", added, accept_any,
                                         [&, index = index](const std::vector<std::string>& names) {
                                             // The model has not yet received the new sheet at
                                             // this point, so the names must match its size before
                                             // the insertion.
                                             EXPECT_EQ(names.size(), whole.sheets.size());
                                             return index;
                                         }))
                    << name;
                // An index past the end means the end: with nine sheets in the book, 99 becomes 9.
                const std::size_t at = std::min(index, whole.sheets.size());
                whole.sheets.insert(whole.sheets.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
                // A sheet put at or before the active one pushes it back by one. Starting from
                // active = 0, "Inicio" at 0 makes it 1, "Medio" at 3 and "Final" at the end leave
                // it, and "Segunda" at 1 makes it 2, still the same sheet.
                if (static_cast<std::size_t>(whole.active) >= at) ++whole.active;
            }
            // The list of titles follows the sheets' order.
            std::string titles;
            // The sheet names used here hold no characters that XML escapes, so they can be looked
            // up as they are. Joining them into one string checks their order and that nothing
            // lies between them.
            for (const Sheet& sheet : whole.sheets) titles += "<vt:lpstr>" + sheet.name + "</vt:lpstr>";
            const std::string app = part_text(dir / "appended.xlsx", "docProps/app.xml");
            EXPECT_NE(app.find(titles), std::string::npos) << app;
        }
        if (c.summary_in_front) {
            Sheet front = styled_sheet("Detalle", CellRef{2, 0});
            // The new sheet takes over as active from whichever sheet was so before; the model
            // repeats that with an insertion at the front and active = 0.
            ASSERT_TRUE(append_sheet(dir / "appended.xlsx", front, accept_any, SheetPlace::first_active));
            whole.sheets.insert(whole.sheets.begin(), std::move(front));
            whole.active = 0;
        }
        save(whole, dir / "whole.xlsx");
        const Workbook from_appends = load(dir / "appended.xlsx");
        const Workbook from_whole = load(dir / "whole.xlsx");
        ASSERT_EQ(from_appends.sheets.size(), from_whole.sheets.size());
        // Sheet by sheet first, so that a failure names the sheet that differs; the size was
        // asserted before because both lists are indexed.
        for (std::size_t i = 0; i < from_whole.sheets.size(); ++i)
            EXPECT_EQ(from_appends.sheets[i], from_whole.sheets[i]) << from_whole.sheets[i].name;
        EXPECT_EQ(from_appends, from_whole);
        // Texts come back as they went in, not only alike in both ways (only
        // white space alone reads back as no text).
        const Sheet& sent = *whole.find("202307");
        // The search for a character other than a space also leaves out cells with an empty text,
        // not just those with blanks.
        for (int r = 0; r < sent.row_count(); ++r)
            for (int col = 0; col < sent.col_count(r); ++col)
                if (const Cell* cell = sent.find(r, col);
                    cell->kind == Cell::Kind::text && cell->text.find_first_not_of(" ") != std::string::npos) {
                    EXPECT_EQ(from_appends.find("202307")->find(r, col)->text, cell->text);
                }
        // One selected tab: two would open as a group of sheets.
        std::size_t selected = 0;
        // The flag is counted in the XML of the worksheet parts, since a second selected tab is a
        // property of the stored file that comparing the sheets might not show.
        for (const auto& [name, facts] : package_entries(dir / "appended.xlsx"))
            if (name.starts_with("xl/worksheets/") &&
                part_text(dir / "appended.xlsx", name).find("tabSelected=\"1\"") != std::string::npos)
                ++selected;
        EXPECT_EQ(selected, 1u);
        EXPECT_EQ(dir.entries(), 2u) << "a temporary file was left behind";
    }
}

TEST(XlsxAppend, OtherPartsAreCopiedAsStoredAndTheListsNameTheNewSheet) {
    TempDir dir;
    const fs::path path = dir / "libro.xlsx";
    Workbook book;
    book.sheets.push_back(period_sheet("202301", 30));
    book.sheets.push_back(period_sheet("202302", 30));
    save(book, path);
    // Entries stored otherwise than libzip would store them now: kept as
    // they are only when their stored bytes are copied.
    {
        int error = 0;
        zip_t* z = zip_open(path.string().c_str(), 0, &error);
        ASSERT_TRUE(z);
        // Zipped bytes hardly compress and a run of one letter compresses well, so the text has
        // both. It is declared outside the loop because both entries read it when the archive is
        // closed.
        const std::string text = file_bytes(path) + std::string(3000, 'x');
        for (auto [name, method, level] :
             {std::tuple{"extra/stored.bin", ZIP_CM_STORE, 0u}, std::tuple{"extra/fast.bin", ZIP_CM_DEFLATE, 1u}}) {
            zip_int64_t i = zip_file_add(z, name, zip_source_buffer(z, text.data(), text.size(), 0), 0);
            ASSERT_GE(i, 0);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(i), method, level);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    // Taken after the archive was closed, so it includes the two extra entries in their final
    // form.
    const auto before = package_entries(path);
    ASSERT_TRUE(append_sheet(path, period_sheet("202303", 5), accept_any));
    // The second append copies what the first one wrote, so the untouched entries go through two
    // copies before they are compared.
    ASSERT_TRUE(append_sheet(path, period_sheet("202304", 5), accept_any));
    const auto after = package_entries(path);

    // The parts that list the sheets and so must change. The styles part is not among them: the
    // appended period sheets use only cell formats that the file already has.
    const std::set<std::string> rewritten = {"[Content_Types].xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                             "docProps/app.xml"};
    // Two more entries than before, one worksheet part for each appended sheet.
    EXPECT_EQ(after.size(), before.size() + 2);
    for (const auto& [name, facts] : before) {
        // Asserted before the comparison, because at() would throw for a lost entry.
        ASSERT_TRUE(after.count(name)) << name;
        if (!rewritten.count(name)) {
            EXPECT_EQ(after.at(name), facts) << name << " was not copied as stored";
        }
    }
    const std::string app = part_text(path, "docProps/app.xml");
    EXPECT_NE(app.find("<vt:i4>4</vt:i4>"), std::string::npos) << app;
    EXPECT_NE(app.find("<vt:vector size=\"4\" baseType=\"lpstr\"><vt:lpstr>202301</vt:lpstr><vt:lpstr>202302</vt:lpstr>"
                       "<vt:lpstr>202303</vt:lpstr><vt:lpstr>202304</vt:lpstr></vt:vector>"),
              std::string::npos)
        << app;
    // A worksheet part without its own entry here has no declared type, and a strict reader
    // rejects the package. The new parts take the next free numbers, 3 and 4.
    const std::string types = part_text(path, "[Content_Types].xml");
    for (const char* part : {"/xl/worksheets/sheet3.xml", "/xl/worksheets/sheet4.xml"})
        EXPECT_NE(types.find("PartName=\"" + std::string(part) + "\""), std::string::npos) << part;
}

TEST(XlsxAppend, WhatItCannotWriteExactlyLeavesTheFileByteForByte) {
    struct Case {
        const char* what;
        std::function<void(Sheet&)> change;
    };
    // Each change spoils one thing in an otherwise good sheet. XML 1.0 has no way to hold the
    // character 0x01, the byte 0xC3 announces a second byte that does not come, and a number cell
    // cannot hold infinity.
    const std::vector<Case> cases = {
        {"an infinite number", [](Sheet& s) { s.set(5, 0, Cell::num(std::numeric_limits<double>::infinity())); }},
        {"a formula's infinite result",
         [](Sheet& s) { s.set(5, 0, Cell::formula("1/0", std::numeric_limits<double>::infinity())); }},
        {"malformed UTF-8", [](Sheet& s) { s.set(5, 1, Cell::str("a\xC3")); }},
        {"a control character",
         [](Sheet& s) {
             // The literal is split because a hex escape takes all hex digits that follow: "\x01b"
             // would be the single character 0x1B.
             s.set(5, 1,
                   Cell::str("a\x01"
                             "b"));
         }},
        {"a formula that reads like an escape", [](Sheet& s) { s.set(5, 0, Cell::formula("\"_x0041_\"")); }},
        {"a column width beyond the format's", [](Sheet& s) { s.col_widths[1] = 300; }},
        {"the name of a sheet there", [](Sheet& s) { s.name = "202301"; }},
    };
    TempDir dir;
    const fs::path path = dir / "libro.xlsx";
    Workbook book;
    book.sheets.push_back(period_sheet("202301", 8));
    save(book, path);
    const std::string bytes = file_bytes(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sheet for each case, so that changes do not add up. The file is shared: each
        // refusal must leave it as it was for the next.
        Sheet s = period_sheet("202302", 8);
        c.change(s);
        // The refusal is a return value, not an exception. For the taken name it comes although
        // accept_any lets everything pass, so the append looks for duplicates itself.
        EXPECT_FALSE(append_sheet(path, s, accept_any));
        EXPECT_EQ(file_bytes(path), bytes);
        EXPECT_EQ(dir.entries(), 1u);
    }
    // Files it does not know how to read go the whole way too.
    std::ofstream(dir / "texto.xlsx") << "no soy un libro";
    EXPECT_FALSE(append_sheet(dir / "texto.xlsx", period_sheet("202302", 3), accept_any));
    // A missing file is refused as well and must not be created by the attempt.
    EXPECT_FALSE(append_sheet(dir / "ninguno.xlsx", period_sheet("202302", 3), accept_any));
    EXPECT_FALSE(fs::exists(dir / "ninguno.xlsx"));
}

// Packages that load() reads otherwise than a quick look would: the append
// reads them by load()'s own rules, so it either writes a sheet that reads
// back as sent or leaves the file alone.
TEST(XlsxAppend, ReadsStylesAndRelationshipsAsLoadDoes) {
    const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // The cell formats under a prefix bound to the main namespace.
    const auto prefixed = [&](std::string styles) {
        // The prefix is added beside the default namespace, so the document mixes prefixed and
        // plain tags of the same namespace, which XML treats as equal.
        styles = replaced(styles, "<styleSheet xmlns=\"" + main_ns + "\"",
                          "<styleSheet xmlns=\"" + main_ns + "\" xmlns:x=\"" + main_ns + "\"");
        for (const std::string tag : {"cellXfs", "xf"}) {
            // The space after the name limits the match to whole tag names. Cell formats written
            // as self-closing tags have no end tag, so only their start is renamed.
            styles = replaced(styles, "<" + tag + " ", "<x:" + tag + " ");
            styles = replaced(styles, "</" + tag + ">", "</x:" + tag + ">");
        }
        return styles;
    };
    // The first cell format, the one of cells without s="", bold.
    const auto first_bold = [](const std::string& styles) {
        // The match begins at fontId, behind the tag name, so it works on the output of prefixed()
        // too.
        return replaced(styles, "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>",
                        "fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>");
    };
    // `change` alters a saved package and `appends` tells which of the two allowed outcomes is
    // expected: the sheet is added and reads back as sent, or the file keeps its bytes.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool appends;
    };
    const std::vector<Case> cases = {
        {"cell formats under a prefix",
         [&](const fs::path& p) { put_part(p, "xl/styles.xml", prefixed(part_text(p, "xl/styles.xml"))); }, true},
        {"cell formats under a prefix, the first one bold",
         [&](const fs::path& p) { put_part(p, "xl/styles.xml", first_bold(prefixed(part_text(p, "xl/styles.xml")))); },
         false},
        {"a later styles part named by a relationship type without a folder",
         [&](const fs::path& p) {
             // A second styles part that differs in its first cell format. If the append looked at
             // the old part and load() at this one, the plain cells would come back bold.
             put_part(p, "xl/otros.xml", first_bold(part_text(p, "xl/styles.xml")));
             put_part(p, "xl/_rels/workbook.xml.rels",
                      replaced(part_text(p, "xl/_rels/workbook.xml.rels"), "</Relationships>",
                               "<Relationship Id=\"rId90\" Type=\"styles\" Target=\"otros.xml\"/></Relationships>"));
         },
         true},  // the plain style gets a format of its own in the part load() takes
        {"another workbook part named by a relationship type without a folder",
         [&](const fs::path& p) {
             // The copy needs a relationships part of its own, named after it. It lies in the same
             // folder as the original, so the relative targets in it still lead to the same parts.
             put_part(p, "xl/libro.xml", part_text(p, "xl/workbook.xml"));
             put_part(p, "xl/_rels/libro.xml.rels", part_text(p, "xl/_rels/workbook.xml.rels"));
             put_part(p, "_rels/.rels",
                      replaced(part_text(p, "_rels/.rels"),
                               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                               "officeDocument\" Target=\"xl/workbook.xml\"",
                               "Type=\"officeDocument\" Target=\"xl/libro.xml\""));
         },
         false},
    };
    // Cells without a style: written without s="", they read as the first
    // cell format of the styles part that load() takes.
    Sheet sent("202302");
    // None of these cells is given a style, which is what makes them depend on the first cell
    // format.
    sent.set(0, 0, Cell::str("Código"));
    sent.set(1, 0, Cell::num(20));
    sent.set(1, 1, Cell::str("1.234"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path path = dir / "libro.xlsx";
        Workbook book;
        book.sheets.push_back(period_sheet("202301", 4));
        save(book, path);
        c.change(path);
        // Read after the change, since the altered package is what a refusal has to preserve.
        const std::string before = file_bytes(path);
        // Counted with load(), which also shows that the altered package is still readable.
        const std::size_t sheets_before = load(path).sheets.size();

        const bool appended = append_sheet(path, sent, accept_any);
        EXPECT_EQ(appended, c.appends);
        if (appended) {
            const Workbook back = load(path);
            ASSERT_EQ(back.sheets.size(), sheets_before + 1);
            EXPECT_EQ(back.sheets.back(), sent);
        } else {
            EXPECT_EQ(file_bytes(path), before);
        }
    }
}

TEST(XlsxAppend, TakenNameIsRefusedWithTheUsualMessage) {
    TempDir dir;
    const std::string path = (dir / "Kestrova.xlsx").string();
    const dalmiro::f29::RowList rows = {dalmiro::f29::CodeRow::identity("Folio", "1"),
                                        dalmiro::f29::CodeRow::identity("RUT", "2"),
                                        dalmiro::f29::CodeRow::identity("Periodo", "3")};
    ASSERT_TRUE(dalmiro::report::create_with_period_sheet(dalmiro::report::period_sheet(rows, "Año"), path));
    dalmiro::report::add_period_sheet(dalmiro::report::period_sheet(rows, "202302"), path);
    const std::string bytes = file_bytes(path);

    std::vector<std::string> seen;
    // The name "x" is free, so only the check can refuse here. Its exception has to reach the
    // caller unchanged, and the names it saw must be in the order of the sheets.
    EXPECT_THROW(append_sheet(path, Sheet("x"),
                              [&](const std::vector<std::string>& names) {
                                  seen = names;
                                  throw WorkbookError("no");
                              }),
                 WorkbookError);
    EXPECT_EQ(seen, (std::vector<std::string>{"Año", "202302"}));
    // "AÑO" clashes with the sheet "Año": the comparison ignores case beyond ASCII, as Ñ and ñ
    // show. The message repeats the name as it was asked for, not as the file has it.
    for (const char* taken : {"202302", "AÑO"}) {
        try {
            dalmiro::report::add_period_sheet(dalmiro::report::period_sheet(rows, taken), path);
            // Reached only when nothing was thrown, since a bare try block would otherwise let an
            // accepted duplicate pass.
            ADD_FAILURE() << taken << " was added";
        } catch (const WorkbookError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("El período ") + taken +
                          " ya tiene una hoja en Kestrova.xlsx: dos declaraciones de la carpeta declaran el mismo "
                          "período (suele ser una original y su rectificatoria).");
        }
        EXPECT_EQ(file_bytes(path), bytes);
    }
}

// A disk that fills up while the new file is written: the save fails with a
// message and the old file is still there, whole.
TEST(XlsxAppend, FullDiskKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "the full disk is RLIMIT_FSIZE in a forked child: POSIX only";
#else
    TempDir dir;
    const fs::path path = dir / "libro.xlsx";
    Workbook book;
    for (int i = 1; i <= 9; ++i) book.sheets.push_back(period_sheet("20230" + std::to_string(i), 60));
    save(book, path);
    const std::string bytes = file_bytes(path);

    // Empties the output buffer first, because the child gets a copy of whatever is still in it.
    std::fflush(stdout);
    // The limit on file size cannot be confined to a single call, so it is set in a child process
    // and the parent keeps its own limits for the checks that follow.
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
        // Half the size of the old file. The new one holds all nine old sheets and one more, so
        // its writing is cut off midway.
        const auto limit = static_cast<rlim_t>(bytes.size() / 2);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        try {
            append_sheet(path, period_sheet("202310", 60), accept_any);
        } catch (const WorkbookError& e) {
            // _exit runs no destructors and no test framework code, so `dir` is destroyed only in
            // the parent. The exit code carries the result: 0 for the expected message, 2 for
            // another one.
            _exit(std::string(e.what()).starts_with("No se pudo guardar el libro libro.xlsx: ") ? 0 : 2);
        }
        // Reached when the append returned at all, whether with true or false: a failed write has
        // to be reported by an exception, not as a refusal.
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // False when a signal ended the child; its exit code would then mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: another message, 3: no failure";
    EXPECT_EQ(file_bytes(path), bytes);
    EXPECT_EQ(dir.entries(), 1u) << "a temporary file was left behind";
    // Equal bytes already prove the file intact; loading it confirms that those bytes are a usable
    // book of nine sheets.
    EXPECT_EQ(load(path).sheets.size(), 9u);
#endif
}

TEST(XlsxAppend, LibreOfficeOpensEveryAppendedSheet) {
    // The test needs the program on the PATH and is skipped without it.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice no está instalado";
    TempDir dir;
    Workbook book;
    Sheet first("202301");
    first.set(0, 0, Cell::str("Código", header_style()));
    first.set(1, 0, Cell::num(20));
    book.sheets.push_back(first);
    save(book, dir / "libro.xlsx");
    Sheet second("202302");
    second.set(0, 0, Cell::str("Código", header_style()));
    second.set(0, 1, Cell::str("Valor", header_style()));
    second.set(1, 0, Cell::num(48));
    second.set(1, 1, Cell::str("1.234 & <5>"));
    second.set(2, 0, Cell::num(0.1));
    // A text that looks like a formula. If it were stored as one, the exported file would show a
    // result in its place.
    second.set(2, 1, Cell::str("=SUM(A1)"));
    ASSERT_TRUE(append_sheet(dir / "libro.xlsx", second, accept_any));
    // The ampersand has to be escaped in the XML that lists the sheets, while the exported file's
    // name shows it plain.
    Sheet third("A&B");
    third.set(0, 0, Cell::str("Glosa", header_style()));
    third.set(1, 0, Cell::str("_x0041_ ✅"));
    ASSERT_TRUE(append_sheet(dir / "libro.xlsx", third, accept_any));

    // The last field of the filter options (-1) writes every sheet to its own
    // file, "libro-<sheet>.csv".
    const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                                "' LC_ALL=C timeout 180 soffice -env:UserInstallation=file://" + dir.path().string() +
                                "/perfil --headless --convert-to 'csv:Text - txt - csv "
                                "(StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'"
                                " --outdir salida libro.xlsx >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(file_bytes(dir.path() / "salida" / "libro-202301.csv"), "Código\n20\n");
    EXPECT_EQ(file_bytes(dir.path() / "salida" / "libro-202302.csv"), "Código,Valor\n48,1.234 & <5>\n0.1,=SUM(A1)\n");
    // The escape must be undone exactly once: a text stored unescaped would appear here as "A ✅".
    EXPECT_EQ(file_bytes(dir.path() / "salida" / "libro-A&B.csv"), "Glosa\n_x0041_ ✅\n");
}

}  // namespace
