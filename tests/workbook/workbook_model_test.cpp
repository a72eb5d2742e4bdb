// The XLSX layer: what save writes, load reads back, and how both fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#include "support/fixtures.hpp"
#include "workbook/model.hpp"
#include "workbook_test_support.hpp"

#include <zip.h>

namespace fs = std::filesystem;
using namespace dalmiro::workbook;
using dalmiro::testing::file_bytes;
using dalmiro::testing::header_style;
using dalmiro::testing::TempDir;

namespace {

// A workbook using every feature of the model.
Workbook sample_book() {
    Workbook book;
    Sheet& a = book.add_sheet("Detalle");
    a.set(0, 0, Cell::str("Periodo"));
    // "020" is held as text. As a number it would come back as 20, with its leading zero lost.
    a.set(0, 1, Cell::str("020", [] {
              Style s;
              s.halign = HAlign::center;
              s.valign = VAlign::center;
              return s;
          }()));
    a.set(1, 1, Cell::str("Exportaciones", header_style()));
    Style amount;
    amount.num_format = "#,##0";
    amount.halign = HAlign::right;
    a.set(2, 1, Cell::num(1234567, amount));
    // Numbers without a style. -1234.5 has an exact binary form but 0.1 has not, so equality after
    // loading needs enough digits in the file to give back the same double.
    a.set(2, 2, Cell::num(-1234.5));
    a.set(2, 3, Cell::num(0.1));
    a.set(3, 1, Cell::str("S/I", [] {
              Style s;
              s.num_format = "@";
              return s;
          }()));
    // A cell with no content but with a style. If save or load dropped it, the comparison would
    // meet a default cell, whose style differs, and fail.
    a.set(3, 2, Cell(Cell{.kind = Cell::Kind::empty, .style = [] {
                              Style s;
                              s.num_format = "@";
                              return s;
                          }()}));
    // Each style starts as a copy of the one before: total keeps the number format and right
    // alignment of amount, and yellow adds a fill to total.
    Style total = amount;
    total.bold = true;
    total.top = Border::medium;
    // Rows and columns count from 0, so (14, 1) is B15. This formula has no stored result while
    // its neighbour stores 42, and the two states must stay distinct through the file.
    a.set(14, 1, Cell::formula("SUM(B3:B14)", std::nullopt, total));
    Style yellow = total;
    yellow.fill = 0xFFFF00;
    a.set(14, 2, Cell::formula("SUM(C3:C14)", 42.0, yellow));
    // Text that begins with "=" must come back as text and not turn into a formula.
    a.set(14, 3, Cell::str("=SUM(A1)"));
    // "_x0041_" is literal text here, though in XLSX strings that shape is an escape for "A". The
    // underscore has to be escaped on saving, or loading would give back a different text.
    a.set(15, 0, Cell::str("Línea 1\nLínea 2\ttab ✅ _x0041_ y _x005F_"));
    Style odd;
    odd.num_format = "0.000;[Red]-0.000";
    odd.left = Border::medium;
    odd.halign = HAlign::left;
    a.set(16, 0, Cell::num(3.25, odd));
    // A range is first row, first column, last row, last column: this one is A1:A2, and the next
    // is A17:W17.
    a.merges.push_back({0, 0, 1, 0});
    a.merges.push_back({16, 0, 16, 22});
    // Two neighbouring columns of equal width and one set apart. Columns 2 to 4 have no entry and
    // must not gain one on loading.
    a.col_widths[0] = 14;
    a.col_widths[1] = 14;
    a.col_widths[5] = 30;
    // The freeze counts rows, then columns, held in place: two rows and no column here, one row
    // and two columns in the second sheet.
    a.freeze = CellRef{2, 0};
    Sheet& b = book.add_sheet("202109");
    b.set(0, 0, Cell::str("Código", header_style()));
    b.set(1, 0, Cell::num(20));
    b.set(1, 1, Cell::str("300.000"));
    b.freeze = CellRef{1, 2};
    // A sheet without cells has nothing to compare in the cell loop of the round trip, yet its
    // name and its place in the list must survive.
    book.add_sheet("vacía");
    book.active = 1;
    return book;
}

TEST(WorkbookRoundTrip, SaveThenLoadGivesTheSameModel) {
    TempDir dir;
    Workbook book = sample_book();
    save(book, dir / "libro.xlsx");
    Workbook back = load(dir / "libro.xlsx");
    // A fatal check, because the loop below indexes both lists with the same i.
    ASSERT_EQ(back.sheets.size(), book.sheets.size());
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const Sheet& s = book.sheets[i];
        const Sheet& t = back.sheets[i];
        EXPECT_EQ(t.name, s.name);
        EXPECT_EQ(t.merges, s.merges) << s.name;
        EXPECT_EQ(t.col_widths, s.col_widths) << s.name;
        EXPECT_EQ(t.freeze, s.freeze) << s.name;
        // The bounds take the larger count of the two sheets, so a cell that exists only in the
        // loaded one is compared as well.
        for (int r = 0; r < std::max(s.row_count(), t.row_count()); ++r)
            for (int c = 0; c < std::max(s.col_count(r), t.col_count(r)); ++c) {
                const Cell* x = s.find(r, c);
                const Cell* y = t.find(r, c);
                Cell empty;
                // A cell missing on one side counts as a default one. It therefore matches only an
                // unstyled empty cell on the other side.
                EXPECT_EQ(y ? *y : empty, x ? *x : empty) << s.name << " " << column_name(c) << r + 1;
            }
    }
    EXPECT_EQ(back.active, 1);
    EXPECT_EQ(back, book);
    // And a second round gives the same bytes-level content again.
    save(back, dir / "otra.xlsx");
    // The second file is written from the loaded model but compared with the first book, so a
    // change that builds up from one pass to the next would show.
    EXPECT_EQ(load(dir / "otra.xlsx"), book);
}

// Every stored file of the folder, to see that no temporary file stays behind.
std::vector<std::string> folder_entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare equal with fixed
    // lists. Folders are listed too, but not what they contain.
    std::sort(names.begin(), names.end());
    return names;
}

// The value tells two such books apart: a test saves 1 first and then tries 2, so a file that was
// replaced by mistake has other content.
Workbook one_number_book(double value) {
    Workbook book;
    book.add_sheet("Hoja").set(0, 0, Cell::num(value));
    return book;
}

// Under a decimal-comma locale (Qt sets the user's one) numbers and column
// widths still reach the file with a decimal point.
TEST(WorkbookLocale, NumbersSurviveADecimalCommaLocale) {
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so the test can be skipped here without restoring the
    // locale.
    if (!std::setlocale(LC_ALL, "es_CL.UTF-8")) GTEST_SKIP() << "locale es_CL.UTF-8 no instalado";
    TempDir dir;
    Workbook book;
    Sheet& s = book.add_sheet("202301");
    // Formatted through this locale, the value would read "1234,5", which is not a number in the
    // file's XML. The stored formula result and the column widths take the same risk.
    s.set(0, 0, Cell::num(1234.5));
    s.set(1, 0, Cell::num(48));
    s.set(2, 0, Cell::formula("A1*2", 2469.0));
    s.col_widths[0] = 14;
    s.col_widths[1] = 21;
    save(book, dir / "coma.xlsx");
    Workbook back = load(dir / "coma.xlsx");
    // The locale belongs to the whole process, so it is put back before the checks and before
    // other tests run.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(back, book);
    EXPECT_EQ(back.sheets[0].find(0, 0)->number, 1234.5);
}

TEST(WorkbookSave, FailureLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const fs::path target = dir / "libro.xlsx";
    save(one_number_book(1), target);
    const std::string before = file_bytes(target);

    // The first sheet is valid and holds a new value, and only the second has a "/" in its name,
    // which XLSX forbids. The old bytes must survive even though part of the book could have been
    // written.
    Workbook bad = one_number_book(2);
    bad.add_sheet("nombre/prohibido");
    ::testing::internal::CaptureStderr();
    try {
        save(bad, target);
        // ADD_FAILURE records the failure without leaving the test, so the capture of stderr is
        // still ended below.
        ADD_FAILURE() << "se esperaba un error";
    } catch (const WorkbookError& e) {
        EXPECT_EQ(e.kind, WorkbookErrorKind::bad_sheet_name);
        EXPECT_EQ(e.sheet, "nombre/prohibido");
        EXPECT_EQ(std::string(e.what()),
                  "No se pudo guardar el libro libro.xlsx: el nombre de hoja \"nombre/prohibido\" "
                  "no es válido en un libro XLSX o ya está en uso");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the XLSX library printed";
    EXPECT_EQ(file_bytes(target), before);
    // The old workbook is the sole entry, which shows that the failed save left no temporary file
    // beside it.
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"libro.xlsx"});
}

TEST(WorkbookSave, TargetThatCannotBeReplacedIsReported) {
    TempDir dir;
    fs::create_directory(dir / "carpeta.xlsx");
    fs::create_directory(dir / "ocupada");
    fs::create_directory(dir / "ocupada" / "dentro.xlsx");
    // The inner folder makes dentro.xlsx non-empty. An empty folder could be removed or replaced
    // more easily, so both kinds are tried.
    fs::create_directory(dir / "ocupada" / "dentro.xlsx" / "x");
    struct Case {
        fs::path target;
        const char* name;
        // An empty code means that the error must carry no system error. Only the missing folder
        // expects one.
        std::error_code system_error;
    } cases[] = {
        {dir / "carpeta.xlsx", "carpeta.xlsx", {}},  // a folder holds the name
        {dir / "no-existe" / "libro.xlsx", "libro.xlsx",
         std::make_error_code(std::errc::no_such_file_or_directory)},  // no folder to write in
        {dir / "ocupada" / "dentro.xlsx", "dentro.xlsx", {}},  // a non-empty folder holds the name
    };
    for (const Case& c : cases) {
        try {
            save(one_number_book(1), c.target);
            ADD_FAILURE() << c.target;
        } catch (const WorkbookError& e) {
            EXPECT_EQ(e.kind, WorkbookErrorKind::save_failed);
            EXPECT_EQ(e.file, c.name);
            // Windows answers with its own codes: the condition they stand for is what counts.
            if (c.system_error)
                EXPECT_TRUE(e.system_error == c.system_error.default_error_condition() ||
                            (e.system_error && e.system_error.category() == std::system_category()))
                    << e.what();
            else
                EXPECT_FALSE(e.system_error) << e.what();
            // rfind from position 0 can match only at the start, so this is a prefix test. It pins
            // the Spanish opening and the bare file name, and leaves the reason after the colon
            // open.
            EXPECT_EQ(std::string(e.what()).rfind(std::string("No se pudo guardar el libro ") + c.name + ": ", 0), 0u)
                << e.what();
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "carpeta.xlsx"));
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"carpeta.xlsx", "ocupada"}));
    // The refused saves must leave no temporary file in the inner folder either, since that is
    // where the third target lies.
    EXPECT_EQ(folder_entries(dir / "ocupada"), std::vector<std::string>{"dentro.xlsx"});
}

// A new workbook never takes the place of anything that holds its name.
TEST(WorkbookSaveAsNew, NeverReplacesWhatHoldsTheName) {
    TempDir dir;
    // The result is true when the workbook was created and false when the name was already taken.
    // A taken name is a normal answer here, not an exception.
    EXPECT_TRUE(save_as_new(one_number_book(1), dir / "libro.xlsx"));
    const std::string first = file_bytes(dir / "libro.xlsx");
    fs::create_directory(dir / "carpeta.xlsx");
    // Kept in sorted order because it is compared with folder_entries below. That is why the
    // link's name goes in at position 1, between "carpeta" and "libro".
    std::vector<std::string> taken{"carpeta.xlsx", "libro.xlsx"};
#ifdef _WIN32
    // Windows lets only administrators and developer mode make symbolic links.
    std::error_code no_symlink;
    // The overload with an error code does not throw. When the link cannot be made, the list keeps
    // its two names and the rest of the test still holds.
    fs::create_symlink(dir / "no-existe.xlsx", dir / "enlace.xlsx", no_symlink);
    if (!no_symlink) taken.insert(taken.begin() + 1, "enlace.xlsx");
#else
    // The link points to nothing, so an existence check that follows links would call the name
    // free. It is taken all the same, and save_as_new must refuse it.
    fs::create_symlink(dir / "no-existe.xlsx", dir / "enlace.xlsx");
    taken.insert(taken.begin() + 1, "enlace.xlsx");
#endif
    for (const std::string& name : taken) EXPECT_FALSE(save_as_new(one_number_book(2), dir / name)) << name;
    EXPECT_EQ(file_bytes(dir / "libro.xlsx"), first);
    EXPECT_EQ(load(dir / "libro.xlsx"), one_number_book(1));
    // This also shows that nothing was written through the link, as no-existe.xlsx would then be
    // in the folder.
    EXPECT_EQ(folder_entries(dir.path()), taken);
}

// Creating a workbook removes the temporary files that saves killed midway
// left in its folder, and nothing else: not a temporary file a save is still
// writing (it holds it locked), nor names that only look alike.
TEST(WorkbookSaveAsNew, RemovesTheTemporaryFilesOfKilledSaves) {
    TempDir dir;
    // Both names end in ".xlsx.tmp" plus six lower-case letters or digits. They belong to other
    // workbooks than the one created below, so the cleaning covers the folder and not just one
    // name.
    const std::vector<std::string> stale{"Kestrova.xlsx.tmpab12cd", "Kestrova_v1.xlsx.tmp0z9y8x"};
    // Each name misses the pattern in one way: capitals, five characters, seven, a dash, another
    // extension before ".tmp", and no ending at all.
    const std::vector<std::string> kept{
#ifndef _WIN32  // a name of its own only where letter case tells names apart
        "Kestrova.xlsx.tmpAB12CD",
#endif
        "Kestrova.xlsx.tmpab12c",
        "Kestrova.xlsx.tmpab12cde",
        "Kestrova.xlsx.tmp-b12cd",
        "notas.txt.tmpab12cd",
        "Kestrova.xlsx"};
    // Both groups get the same content, so the name alone decides between them.
    for (const auto& name : stale) dalmiro::testing::write_file(dir / name, "PK");
    for (const auto& name : kept) dalmiro::testing::write_file(dir / name, "PK");
    // The name fits the pattern exactly, but it is a folder and has to stay.
    fs::create_directory(dir / "carpeta.xlsx.tmpab12cd");
    // "enuso1" is six valid characters, so nothing but the lock below keeps this file from being
    // removed.
    dalmiro::testing::write_file(dir / "Kestrova_v2.xlsx.tmpenuso1", "PK");
#ifdef _WIN32
    // Held open as a save holds it there: without delete sharing, which the
    // C runtime's fopen never gives.
    std::ifstream in_use(dir / "Kestrova_v2.xlsx.tmpenuso1", std::ios::binary);
    ASSERT_TRUE(in_use);
#else
    // flock ties the lock to this open file, not to the process. Another open of the same file
    // inside save_as_new therefore meets the lock, although both run in one process. Read access
    // is enough for an exclusive lock.
    const int in_use = ::open((dir / "Kestrova_v2.xlsx.tmpenuso1").c_str(), O_RDONLY);
    ASSERT_GE(in_use, 0);
    ASSERT_EQ(::flock(in_use, LOCK_EX), 0);
#endif

    // The cleaning runs inside this call, so the file in use must stay locked until it returns.
    ASSERT_TRUE(save_as_new(one_number_book(1), dir / "Kestrova_v3.xlsx"));
#ifdef _WIN32
    in_use.close();
#else
    ::close(in_use);
#endif
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"carpeta.xlsx.tmpab12cd", "Kestrova_v2.xlsx.tmpenuso1", "Kestrova_v3.xlsx"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_entries(dir.path()), expected);
}

// Texts that XML cannot carry are refused before anything is written; control
// characters inside cell texts travel escaped and come back unchanged.
TEST(WorkbookSave, TextsTheFileCannotHold) {
    TempDir dir;
    // In the first text, C3 announces a second byte that "(" cannot be. The second is the
    // surrogate D800 put into bytes, which UTF-8 forbids. The third is a control character in a
    // formula, which is refused where a cell text would be escaped.
    const std::pair<Cell, TextFault> refused[] = {{Cell::str("mal \xC3("), TextFault::not_utf8},
                                                  {Cell::str("\xED\xA0\x80"), TextFault::not_utf8},
                                                  {Cell::formula("A1&\"\x01\""), TextFault::control_character}};
    for (const auto& [cell, fault] : refused) {
        SCOPED_TRACE(cell.text);
        Workbook book;
        book.add_sheet("Hoja").set(0, 0, cell);
        try {
            save(book, dir / "libro.xlsx");
            ADD_FAILURE() << "not refused";
        } catch (const WorkbookError& e) {
            EXPECT_EQ(e.kind, WorkbookErrorKind::bad_text);
            EXPECT_EQ(e.text_fault, fault);
            EXPECT_EQ(e.where, "celda A1");
            EXPECT_EQ(std::string(e.what()),
                      "No se pudo guardar el libro libro.xlsx: celda A1 de la hoja Hoja: texto no válido");
        }
        // There was no file before the save, and the refusal must not leave even a partial one.
        EXPECT_FALSE(fs::exists(dir / "libro.xlsx"));
    }
    Workbook book;
    // The literal is split because a hex escape takes all the hex digits that follow: "\x01b" in
    // one piece would be the single character 1B.
    book.add_sheet("Hoja").set(0, 0,
                               Cell::str("a\x01"
                                         "b\x1F"
                                         "c"));
    save(book, dir / "libro.xlsx");
    EXPECT_EQ(load(dir / "libro.xlsx"), book);
}

// The final 0 tells libzip not to free the buffer, which it also does not copy. The content stays
// the caller's and is read later. A failed ASSERT leaves only this function, and the caller goes
// on.
void add_entry(zip_t* z, const char* name, const std::string& content) {
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
}

// The cell at (row, col), which must be there: a missing one fails the
// comparison it is read for, and the test goes on with the others.
Cell cell_at(const Sheet& sheet, int row, int col) {
    const Cell* cell = sheet.find(row, col);
    EXPECT_NE(cell, nullptr) << sheet.name << " " << column_name(col) << row + 1;
    return cell ? *cell : Cell::str("(no cell)");
}

// A package written by hand in the shapes other writers use: a prefixed
// namespace, relative and absolute targets, rich text, escaped characters,
// inline strings, booleans, cells without a reference, a cached formula.
TEST(WorkbookLoad, ReadsForeignShapesOfThePackage) {
    TempDir dir;
    const fs::path path = dir / "ajeno.xlsx";
    // The buffers must live until zip_close.
    const std::string rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="libro/principal.xml"/></Relationships>)";
    // The sheet ids 7 and 3 run against the order of the elements, so the list must follow the
    // document. The relationship id has the prefix "rel" where "r" is usual, so it has to be found
    // by its namespace.
    const std::string book =
        R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<x:bookViews><x:workbookView activeTab="1"/></x:bookViews><x:sheets>)"
        R"(<x:sheet name="Uno" sheetId="7" rel:id="a"/><x:sheet name="Dos" sheetId="3" rel:id="b"/></x:sheets></x:workbook>)";
    // Targets resolve from the folder of libro/principal.xml. "hojas/h1.xml" becomes
    // libro/hojas/h1.xml, a leading slash starts at the package root, and "../libro/textos.xml"
    // climbs out and returns to libro/textos.xml.
    const std::string book_rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="a" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="hojas/h1.xml"/>)"
        R"(<Relationship Id="b" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/libro/hojas/h2.xml"/>)"
        R"(<Relationship Id="c" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="../libro/textos.xml"/>)"
        R"(<Relationship Id="d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="estilos.xml"/></Relationships>)";
    // Item 1 joins its two runs and leaves out the phonetic text. In item 2, _x000D_ is a carriage
    // return, _x005F_ gives an underscore whose result "_x0041_" is not decoded again, and the
    // surrogate pair D83D DE00 becomes one character of four bytes.
    const std::string strings =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<si><t>simple</t></si>)"
        R"(<si><r><rPr><b/></rPr><t xml:space="preserve">Rico </t></r><r><t>texto</t></r><rPh><t>fonética</t></rPh></si>)"
        R"(<si><t>a_x000D_b_x005F_x0041_c_xD83D__xDE00_</t></si></sst>)";
    // Cells name a cellXfs entry by position, from 0. Entry 1 uses the built-in format 3, "#,##0",
    // with the bold font. Entry 2 uses the custom format 170 and a font whose bold is switched off
    // by val="0". Entry 3 is the built-in text format 49, "@".
    const std::string styles =
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<numFmts count="1"><numFmt numFmtId="170" formatCode="0.0"/></numFmts>)"
        R"(<fonts><font/><font><b val="0"/></font><font><b/></font></fonts>)"
        R"(<fills><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
        R"(<fill><patternFill patternType="solid"><fgColor rgb="00FFFF00"/></patternFill></fill></fills>)"
        R"(<borders><border/><border><top style="medium"/><left style="thin"/></border></borders>)"
        R"(<cellXfs><xf/><xf numFmtId="3" fontId="2" borderId="1"><alignment horizontal="right" vertical="center"/></xf>)"
        R"(<xf numFmtId="170" fontId="1" fillId="2"/><xf numFmtId="49"/></cellXfs></styleSheet>)";
    // A cell or row without a reference follows the one before it. The second cell is thus B2, the
    // jump to D2 leaves C2 absent, and the unnumbered row is row 3 with cells A3 to E3.
    const std::string sheet1 =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="2"><c r="A2" t="s"><v>1</v></c><c t="s"><v>2</v></c><c r="D2" t="inlineStr"><is><r><t>en</t></r><r><t>línea</t></r></is></c></row>)"
        R"(<row><c t="b"><v>1</v></c><c s="1"><v>1.5E3</v></c><c s="2"><f>B3*2</f><v>3000</v></c><c s="3"/><c t="s"><v>0</v></c></row>)"
        R"(</sheetData></worksheet>)";
    // The frozen area comes from the two splits, while topLeftCell is only the scroll position.
    // The column entry spans 2 to 3 and must become two widths, at indexes 1 and 2.
    const std::string sheet2 =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetViews><sheetView>)"
        R"(<pane xSplit="1" ySplit="2" topLeftCell="C5" state="frozen"/></sheetView></sheetViews>)"
        R"(<cols><col min="2" max="3" width="9.5"/></cols><sheetData/><mergeCells><mergeCell ref="B2:C4"/></mergeCells></worksheet>)";
    int error = 0;
    zip_t* z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    add_entry(z, "_rels/.rels", rels);
    add_entry(z, "libro/principal.xml", book);
    add_entry(z, "libro/_rels/principal.xml.rels", book_rels);
    add_entry(z, "libro/textos.xml", strings);
    add_entry(z, "libro/estilos.xml", styles);
    add_entry(z, "libro/hojas/h1.xml", sheet1);
    add_entry(z, "libro/hojas/h2.xml", sheet2);
    // The package reaches the disk only here, so load has to come after it.
    ASSERT_EQ(zip_close(z), 0);

    Workbook wb = load(path);
    ASSERT_EQ(wb.sheets.size(), 2u);
    EXPECT_EQ(wb.active, 1);
    const Sheet& first_sheet = wb.sheets[0];
    EXPECT_EQ(first_sheet.name, "Uno");
    // The sheet's data begins at row 2, so A1 has no cell at all, which differs from an empty one.
    EXPECT_EQ(first_sheet.find(0, 0), nullptr);
    EXPECT_EQ(cell_at(first_sheet, 1, 0), Cell::str("Rico texto"));
    EXPECT_EQ(cell_at(first_sheet, 1, 1), Cell::str("a\rb_x0041_c\xF0\x9F\x98\x80"));
    EXPECT_EQ(cell_at(first_sheet, 1, 3), Cell::str("enlínea"));
    // The model receives a boolean as a number: true reads as 1.
    EXPECT_EQ(cell_at(first_sheet, 2, 0), Cell::num(1));
    Style s1;
    s1.num_format = "#,##0";
    s1.bold = true;
    s1.top = Border::medium;
    s1.left = Border::thin;
    s1.halign = HAlign::right;
    s1.valign = VAlign::center;
    EXPECT_EQ(cell_at(first_sheet, 2, 1), Cell::num(1500, s1));
    Style s2;
    s2.num_format = "0.0";
    // The file says 00FFFF00. The first pair is alpha and is dropped, leaving the plain RGB value.
    s2.fill = 0xFFFF00;
    EXPECT_EQ(cell_at(first_sheet, 2, 2), Cell::formula("B3*2", 3000.0, s2));
    Style s3;
    s3.num_format = "@";
    EXPECT_EQ(cell_at(first_sheet, 2, 3), Cell{.style = s3});
    EXPECT_EQ(cell_at(first_sheet, 2, 4), Cell::str("simple"));
    const Sheet& dos = wb.sheets[1];
    // ySplit="2" gives the rows and xSplit="1" the columns, with the row first.
    EXPECT_EQ(dos.freeze, (CellRef{2, 1}));
    EXPECT_EQ(dos.col_widths, (std::map<int, double>{{1, 9.5}, {2, 9.5}}));
    EXPECT_EQ(dos.merges, std::vector<Range>{(Range{1, 1, 3, 2})});
}

void expect_invalid(const fs::path& path, WorkbookErrorKind kind, const std::string& start) {
    try {
        load(path);
        ADD_FAILURE() << "se esperaba un error para " << path;
    } catch (const WorkbookError& e) {
        EXPECT_EQ(e.kind, kind) << e.what();
        EXPECT_EQ(e.file, path.filename().string());
        EXPECT_EQ(std::string(e.what()).rfind(start, 0), 0u) << e.what();
        // The whole message must be the fixed opening plus the error's own reason. The reason
        // itself is not pinned, so its wording can depend on the system or the library.
        EXPECT_EQ(std::string(e.what()), start + e.reason);
    }
}

TEST(WorkbookLoad, RefusesWhatIsNoWorkbook) {
    TempDir dir;
    expect_invalid(dir / "falta.xlsx", WorkbookErrorKind::cannot_open, "No se pudo abrir el libro falta.xlsx: ");
    // The unnamed stream closes at the end of the statement, so the text is on disk before load
    // opens the file.
    std::ofstream(dir / "texto.xlsx") << "esto no es un zip";
    expect_invalid(dir / "texto.xlsx", WorkbookErrorKind::not_a_workbook,
                   "El archivo texto.xlsx no es un libro XLSX válido: ");
    std::ofstream(dir / "vacio.xlsx");
    expect_invalid(dir / "vacio.xlsx", WorkbookErrorKind::not_a_workbook,
                   "El archivo vacio.xlsx no es un libro XLSX válido: ");

    save(one_number_book(7), dir / "bueno.xlsx");
    std::string bytes = file_bytes(dir / "bueno.xlsx");
    // A ZIP keeps its directory of entries at the end, so the first half alone has lost it and
    // cannot be opened as a package.
    std::ofstream(dir / "cortado.xlsx", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    expect_invalid(dir / "cortado.xlsx", WorkbookErrorKind::not_a_workbook,
                   "El archivo cortado.xlsx no es un libro XLSX válido: ");
}

// Damaged copies of a real file: each one loads or is refused with a
// WorkbookError; none may crash or throw anything else.
TEST(WorkbookLoad, DamagedFilesNeverCrash) {
    TempDir dir;
    save(sample_book(), dir / "bueno.xlsx");
    const std::string bytes = file_bytes(dir / "bueno.xlsx");
    // A fixed seed repeats the same damage in every run, so a failing round can be reproduced.
    std::mt19937 rng(29);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        if (round % 3 == 0) {
            // Every third round cuts the file at a length from 0 up to its full size. The other
            // rounds flip one to five single bits: round 5 flips one, round 4 flips five.
            damaged.resize(std::uniform_int_distribution<std::size_t>(0, bytes.size())(rng));
        } else {
            for (int k = 0; k < 1 + round % 5; ++k)
                damaged[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng)] ^=
                    static_cast<char>(1 << std::uniform_int_distribution<int>(0, 7)(rng));
        }
        const fs::path path = dir / "danado.xlsx";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        try {
            // Any other exception leaves the loop and fails the test.
            load(path);
        } catch (const WorkbookError&) {
            ++refused;
        }
    }
    // No exact count is asked for, since a flipped bit can land where it does no harm and the file
    // then loads.
    EXPECT_GT(refused, 0);
}

// The workbooks of the sample runs were written by another program (openpyxl):
// their period sheets read as the period-sheet writer lays them out.
TEST(WorkbookLoad, ReadsTheSampleRunWorkbooks) {
    Style header;
    header.bold = true;
    header.top = header.right = header.bottom = header.left = Border::thin;
    header.halign = HAlign::center;
    header.valign = VAlign::top;
    int period_sheets = 0;
    for (const auto& entry : fs::directory_iterator(dalmiro::testing::fixtures_dir() / "expected")) {
        if (entry.path().extension() != ".xlsx") continue;
        SCOPED_TRACE(entry.path().filename().string());
        Workbook book = load(entry.path());
        ASSERT_FALSE(book.sheets.empty());
        EXPECT_EQ(book.sheets[0].name, "Detalle");
        EXPECT_EQ(book.active, 0);
        // Sheet 0 is the detail sheet, checked just above. The period sheets start at 1.
        for (std::size_t i = 1; i < book.sheets.size(); ++i) {
            const Sheet& s = book.sheets[i];
            ++period_sheets;
            EXPECT_EQ(cell_at(s, 0, 0), Cell::str("Código", header));
            EXPECT_EQ(cell_at(s, 0, 1), Cell::str("Valor", header));
            bool saw_folio = false;
            for (int r = 1; r < s.row_count(); ++r) {
                const Cell* code = s.find(r, 0);
                const Cell* value = s.find(r, 1);
                // Both cells must exist before they are read below, so a gap in a row ends the
                // test here.
                ASSERT_TRUE(code && value) << s.name << " fila " << r + 1;
                // Codes may be numbers such as 20 or labels such as "Folio", but values are text
                // even when they look numeric, as in "300.000".
                EXPECT_TRUE(code->kind == Cell::Kind::number || code->kind == Cell::Kind::text);
                EXPECT_EQ(value->kind, Cell::Kind::text);
                EXPECT_TRUE(code->style.is_default() && value->style.is_default());
                if (code->kind == Cell::Kind::text && code->text == "Folio") saw_folio = true;
            }
            EXPECT_TRUE(saw_folio) << s.name;
        }
    }
    // Without this count the test would pass on a folder with no period sheets, having compared
    // nothing.
    EXPECT_GT(period_sheets, 0);

    // One sheet in detail, and the Detalle layout another writer produced.
    Workbook book = load(dalmiro::testing::fixtures_dir() / "expected" / "codes_and_values.xlsx");
    const Sheet* s = book.find("202109");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cell_at(*s, 0, 2), Cell::str("Glosa", header));
    EXPECT_EQ(cell_at(*s, 1, 0), Cell::num(20));
    EXPECT_EQ(cell_at(*s, 1, 1), Cell::str("300.000"));
    EXPECT_EQ(cell_at(*s, 1, 2), Cell::str("Exportaciones"));
    EXPECT_EQ(cell_at(*s, 2, 0), Cell::num(48));
    EXPECT_EQ(s->find(2, 2), nullptr);  // no description: no cell
    const Sheet& detalle = book.sheets[0];
    EXPECT_EQ(detalle.freeze, (CellRef{2, 0}));
    // 23 columns are A to W, indexes 0 to 22.
    EXPECT_EQ(detalle.col_widths.size(), 23u);
    EXPECT_EQ(detalle.col_widths.at(0), 14);
    EXPECT_NE(std::find(detalle.merges.begin(), detalle.merges.end(), Range{0, 0, 1, 0}), detalle.merges.end());
    // Row 14, column 1 is B15, the total. Its range is the single row B3:B3, and openpyxl stores
    // formulas without a computed result.
    const Cell* b15 = detalle.find(14, 1);
    ASSERT_NE(b15, nullptr);
    EXPECT_EQ(b15->kind, Cell::Kind::formula);
    EXPECT_EQ(b15->text, "SUM(B3:B3)");
    EXPECT_FALSE(b15->has_cached);
    EXPECT_EQ(b15->style.num_format, "#,##0");
    EXPECT_TRUE(b15->style.bold);
    EXPECT_EQ(b15->style.top, Border::medium);
    const Cell* e3 = detalle.find(2, 4);
    ASSERT_NE(e3, nullptr);
    EXPECT_EQ(e3->style.fill, std::optional<std::uint32_t>(0xFFFF00));
}

// A spreadsheet program opens what save writes: LibreOffice turns it into
// CSV, computing the formula that has no stored result.
TEST(WorkbookLibreOffice, OpensTheSavedWorkbook) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice no está instalado";
    TempDir dir;
    Workbook book;
    Sheet& s = book.add_sheet("Detalle");
    s.set(0, 0, Cell::str("Código"));
    s.set(0, 1, Cell::str("=SUM(A1)"));
    s.set(1, 0, Cell::num(1234.5));
    s.set(2, 0, Cell::num(48));
    // Without a stored result, the 1282.5 expected in the CSV, 1234.5 + 48, can come only from
    // LibreOffice's own calculation.
    s.set(3, 0, Cell::formula("SUM(A2:A3)", std::nullopt, [] {
              Style st;
              st.bold = true;
              st.top = Border::medium;
              return st;
          }()));
    // The merged area is A5:C5, and its text goes in the top left cell, the one a spreadsheet
    // shows.
    s.merges.push_back({4, 0, 4, 2});
    s.set(4, 0, Cell::str("nota"));
    book.add_sheet("202301").set(0, 0, Cell::str("otra"));
    save(book, dir / "libro.xlsx");
    // HOME and the profile lie in the temporary folder, so the run neither touches the user's
    // settings nor meets an instance already open. LC_ALL=C keeps the decimal point, and timeout
    // ends a hung conversion after 180 seconds. The filter's 44 and 34 are the character codes of
    // the comma and the double quote.
    const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                                "' LC_ALL=C timeout 180 soffice -env:UserInstallation=file://" + dir.path().string() +
                                "/perfil --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir "
                                "salida libro.xlsx >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string csv = file_bytes(dir / "salida" / "libro.csv");
    // Two columns are in use, so a row with nothing in B ends in a comma. "=SUM(A1)" shows as
    // typed because it was saved as text, and "otra" is absent because only the first sheet is
    // exported.
    EXPECT_EQ(csv, "Código,=SUM(A1)\n1234.5,\n48,\n1282.5,\nnota,\n");
}

}  // namespace
