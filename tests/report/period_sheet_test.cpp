// Period sheets: code conversion, row order, layout, and the refusals.
#include "report/period_sheet.hpp"
#include "report/period_workbook.hpp"
#include "text/utf8_path.hpp"
#include "workbook/workbook_test_support.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace dalmiro;
using dalmiro::testing::file_bytes;
using dalmiro::testing::TempDir;
using workbook::Cell;

namespace {

// The workbook path as the run passes it: UTF-8 text.
std::string book_path(const TempDir& dir, const std::string& name = "Kestrova.xlsx") {
    return dalmiro::text::utf8_from_path(dir / name);
}

// Writes period sheets as the run does: the first one creates the workbook,
// later ones go at their period's place among the sheets already there.
class RunBook {
public:
    // Only the path is kept here. Nothing touches the disk until the first write.
    explicit RunBook(std::string path) : path_(std::move(path)) {}

    // The sheet is built before the workbook is created or changed. An empty book_ means no sheet
    // has been written yet, so create runs. With a book in hand, add is used instead. When create
    // finds the path taken it yields an empty optional, and that becomes a std::runtime_error.
    // refusal_of does not catch that type, so a taken path can't pass for a workbook refusal in
    // these tests.
    void write(const dalmiro::f29::RowList& rows, const std::string& sheet_name) {
        const workbook::Sheet sheet = dalmiro::report::period_sheet(rows, sheet_name);
        if (book_)
            book_->add(sheet);
        else if (!(book_ = dalmiro::report::PeriodWorkbook::create(path_, sheet)))
            throw std::runtime_error("the workbook's name is taken: " + path_);
    }

private:
    std::string path_;
    // Empty until a create succeeds. If create throws, the assignment never happens and the next
    // write tries to create again.
    std::optional<dalmiro::report::PeriodWorkbook> book_;
};

// One period sheet alone in a new workbook.
void write_period_sheet(const dalmiro::f29::RowList& rows, const std::string& path, const std::string& sheet_name) {
    // The temporary RunBook starts without a book, so each call goes through create and needs a
    // path that nothing holds yet.
    RunBook(path).write(rows, sheet_name);
}

// The order here is Folio, RUT, Periodo, while the sheets are expected to show Folio, Periodo,
// RUT. A sheet that merely copied the list would therefore fail the comparisons.
dalmiro::f29::RowList identity() {
    return {dalmiro::f29::CodeRow::identity("Folio", "123456789"),
            dalmiro::f29::CodeRow::identity("RUT", "76.543.210-K"),
            dalmiro::f29::CodeRow::identity("Periodo", "202301")};
}

// The identity rows go in front of the given ones. Numeric codes passed in have to move ahead of
// them in the sheet, for example 20 before Folio.
dalmiro::f29::RowList with_identity(dalmiro::f29::RowList rows) {
    dalmiro::f29::RowList all = identity();
    all.insert(all.end(), rows.begin(), rows.end());
    return all;
}

// A cell as a short text: "20" for a number, "'Folio" for a text, "" for none.
std::string describe(const Cell* c) {
    // A missing cell and a cell of kind empty both give "", so the grids can't tell the two apart.
    if (!c || c->kind == Cell::Kind::empty) return "";
    if (c->kind == Cell::Kind::number) {
        std::ostringstream out;
        // Seventeen significant digits tell any two doubles apart. With the stream's default of
        // six, 123456789012345 would print as 1.23457e+14 and close values would look equal.
        out.precision(17);
        out << c->number;
        return out.str();
    }
    // The apostrophe keeps types visible in the expected grids: the number 20 prints as 20, the
    // text "20" as '20. The value "=SUM(A1)" kept as text prints as '=SUM(A1), while a cell of
    // another kind would start with the equals sign itself.
    if (c->kind == Cell::Kind::text) return "'" + c->text;
    return "=" + c->text;
}

// Reads the sheet into rows of described cells. Blank cells at the end of a row are dropped, so a
// row without a glosa compares as {"10", "'10"}. A blank before a filled cell stays and keeps the
// later columns in place.
std::vector<std::vector<std::string>> sheet_grid(const workbook::Sheet& s) {
    std::vector<std::vector<std::string>> grid;
    for (int r = 0; r < s.row_count(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < s.col_count(r); ++c) row.push_back(describe(s.find(r, c)));
        while (!row.empty() && row.back().empty()) row.pop_back();
        // A row with no content is still pushed, so an index into the grid is also the row index
        // in the sheet.
        grid.push_back(row);
    }
    return grid;
}

using Grid = std::vector<std::vector<std::string>>;

// One input and the sheet it must give. The rows may come in any order, while expected lists them
// as sorted.
struct LayoutCase {
    const char* what;
    dalmiro::f29::RowList rows;
    Grid expected;  // data rows only; the header is checked apart
    // Whether the header has the third column, Glosa. Among the cases it is false just for the
    // rows made by identity(). Table rows bring the column even when their glosa is absent or an
    // empty string.
    bool glosa_column;
};

// Each case is saved and loaded again, so the checks see what the file holds and not just the
// sheet in memory. The expected order puts codes that convert to numbers first, by value, then
// text codes by code point. Equal numbers keep their input order: "48" with value 2 came before
// "048" with value 1, and both show as 48 in that order.
TEST(PeriodSheet, LaysOutTheRowsSortedByCode) {
    const LayoutCase cases[] = {
        {"códigos numéricos y filas de identidad",
         with_identity({dalmiro::f29::CodeRow::table("538", "Total débitos", "2.850.000"),
                        dalmiro::f29::CodeRow::table("20", "Exportaciones", "300.000"),
                        dalmiro::f29::CodeRow::table("91", "Total a pagar", "1.000")}),
         {{"20", "'300.000", "'Exportaciones"},
          {"91", "'1.000", "'Total a pagar"},
          {"538", "'2.850.000", "'Total débitos"},
          {"'Folio", "'123456789"},
          {"'Periodo", "'202301"},
          {"'RUT", "'76.543.210-K"}},
         true},
        {"048 y 48 son el mismo número y guardan su orden",
         {dalmiro::f29::CodeRow::table("48", "segunda mitad", "2"), dalmiro::f29::CodeRow::table("048", "primera", "1"),
          dalmiro::f29::CodeRow::table("7", "x", "3")},
         {{"7", "'3", "'x"}, {"48", "'2", "'segunda mitad"}, {"48", "'1", "'primera"}},
         true},
        {"10A es texto y va antes de Folio",
         with_identity(
             {dalmiro::f29::CodeRow::table("10A", "letra", "5"), dalmiro::f29::CodeRow::table("999", "nueve", "9")}),
         {{"999", "'9", "'nueve"},
          {"'10A", "'5", "'letra"},
          {"'Folio", "'123456789"},
          {"'Periodo", "'202301"},
          {"'RUT", "'76.543.210-K"}},
         true},
        {"filas sin glosa: la columna existe y sus celdas quedan vacías",
         {dalmiro::f29::CodeRow::table("30", std::nullopt, "0030"), dalmiro::f29::CodeRow::table("10", "", "10")},
         {{"10", "'10"}, {"30", "'0030"}},
         true},
        {"solo las filas de identidad: dos columnas",
         identity(),
         {{"'Folio", "'123456789"}, {"'Periodo", "'202301"}, {"'RUT", "'76.543.210-K"}},
         false},
        {"signos, espacios, puntos y comas dejan el código como texto",
         {dalmiro::f29::CodeRow::table("-5", "g", "1"), dalmiro::f29::CodeRow::table("5 ", "g", "2"),
          dalmiro::f29::CodeRow::table("1.0", "g", "3"), dalmiro::f29::CodeRow::table("1,0", "g", "4"),
          dalmiro::f29::CodeRow::table("+5", "g", "5")},
         {{"'+5", "'5", "'g"}, {"'-5", "'1", "'g"}, {"'1,0", "'4", "'g"}, {"'1.0", "'3", "'g"}, {"'5 ", "'2", "'g"}},
         true},
        {"dígitos de otras escrituras valen su número; superíndices y círculos quedan como texto",
         {dalmiro::f29::CodeRow::table("\u0665\u0663\u0668", "árabe", "1"),
          dalmiro::f29::CodeRow::table("\uFF10\uFF12\uFF10", "ancho completo", "2"),
          dalmiro::f29::CodeRow::table("\u00B2\u2070", "superíndice", "3"),
          dalmiro::f29::CodeRow::table("\u2460", "círculo", "4"),
          dalmiro::f29::CodeRow::table("\u0967\u0966", "devanagari", "5")},
         {{"10", "'5", "'devanagari"},
          {"20", "'2", "'ancho completo"},
          {"538", "'1", "'árabe"},
          {"'\u00B2\u2070", "'3", "'superíndice"},
          {"'\u2460", "'4", "'círculo"}},
         true},
        {"textos que parecen fórmulas quedan como texto",
         {dalmiro::f29::CodeRow::table("=1+1", "=B2", "=SUM(A1)"), dalmiro::f29::CodeRow::table("1", "g", "=SUM(A1)")},
         {{"1", "'=SUM(A1)", "'g"}, {"'=1+1", "'=SUM(A1)", "'=B2"}},
         true},
        {"orden por punto de código: mayúsculas antes que minúsculas, prefijo primero",
         {dalmiro::f29::CodeRow::table("b", "", "1"), dalmiro::f29::CodeRow::table("B", "", "2"),
          dalmiro::f29::CodeRow::table("Ba", "", "3"), dalmiro::f29::CodeRow::table("É", "", "4"),
          dalmiro::f29::CodeRow::table("Z", "", "5")},
         {{"'B", "'2"}, {"'Ba", "'3"}, {"'Z", "'5"}, {"'b", "'1"}, {"'É", "'4"}},
         true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs its own folder, because the file name is the same each time and create
        // refuses a path that is taken.
        TempDir dir;
        write_period_sheet(c.rows, book_path(dir), "202301");
        workbook::Workbook book = workbook::load(dir / "Kestrova.xlsx");
        ASSERT_EQ(book.sheets.size(), 1u);
        Grid grid = sheet_grid(book.sheets[0]);
        // This must stop the test on failure, since the lines below read grid[0] and step past
        // begin().
        ASSERT_FALSE(grid.empty());
        Grid header = {{"'Código", "'Valor"}};
        if (c.glosa_column) header[0].push_back("'Glosa");
        EXPECT_EQ(grid[0], header[0]);
        EXPECT_EQ(Grid(grid.begin() + 1, grid.end()), c.expected);
        // Row 0 is left out because the header cells have a style of their own. Data cells must
        // come back with the default one.
        for (int r = 1; r < book.sheets[0].row_count(); ++r)
            for (int col = 0; col < book.sheets[0].col_count(r); ++col)
                EXPECT_TRUE(book.sheets[0].find(r, col)->style.is_default());
    }
}

// A declaration has 30 to 40 rows: equal codes keep the order of the row list
// also when there are too many rows for a sort to keep it by chance.
TEST(PeriodSheet, EqualCodesKeepTheirOrderInALongDeclaration) {
    // Five codes repeat over 40 rows, so each has eight rows. The value of a row is its position
    // in the list, which makes any change of order among equal codes visible.
    const char* const codes[] = {"538", "20", "91", "142", "Glosa"};
    dalmiro::f29::RowList rows;
    for (int i = 0; i < 40; ++i) rows.push_back(dalmiro::f29::CodeRow::table(codes[i % 5], "g", std::to_string(i)));
    // The sheet is checked straight from period_sheet, with no file in between: the order is
    // settled there.
    const workbook::Sheet sheet = dalmiro::report::period_sheet(rows, "202301");
    Grid expected;
    // Numeric codes come in ascending order, and within each the positions ascend. Code 20 sits at
    // index 1 of codes, so its rows carry the values 1, 6, 11 and so on up to 36.
    for (int code : {20, 91, 142, 538})
        for (int i = 0; i < 40; ++i)
            if (codes[i % 5] == std::to_string(code))
                expected.push_back({std::to_string(code), "'" + std::to_string(i), "'g"});
    // "Glosa" is used here as a code. It doesn't convert to a number, so its rows, 4, 9 and on to
    // 39, follow all the numeric ones.
    for (int i = 4; i < 40; i += 5) expected.push_back({"'Glosa", "'" + std::to_string(i), "'g"});
    const Grid grid = sheet_grid(sheet);
    EXPECT_EQ(Grid(grid.begin() + 1, grid.end()), expected);
}

TEST(PeriodSheet, HeaderCellsCarryTheHeaderStyleAndNothingElseIsSet) {
    TempDir dir;
    write_period_sheet(with_identity({dalmiro::f29::CodeRow::table("20", "x", "1")}), book_path(dir), "202301");
    workbook::Workbook book = workbook::load(dir / "Kestrova.xlsx");
    const workbook::Sheet& s = book.sheets[0];
    // Only the fields set below differ from a default Style, and the whole style is compared with
    // that of each header cell.
    workbook::Style header;
    header.bold = true;
    header.top = header.right = header.bottom = header.left = workbook::Border::thin;
    header.halign = workbook::HAlign::center;
    header.valign = workbook::VAlign::top;
    // There are three header cells because the table row with code 20 brings the Glosa column.
    for (int col = 0; col < 3; ++col) EXPECT_EQ(s.find(0, col)->style, header);
    EXPECT_TRUE(s.merges.empty());
    EXPECT_TRUE(s.col_widths.empty());
    EXPECT_FALSE(s.freeze.has_value());
}

// A code becomes a number when it consists of decimal digits, of any script, and its value fits a
// double. Otherwise the text comes back unchanged, as with the empty code. Leading zeros vanish:
// "048" gives 48. One superscript or subscript digit keeps the whole code as text.
// 9007199254740993 is 2^53 + 1, which no double holds, so it rounds to 9007199254740992. Four
// hundred nines exceed the largest double, about 1.8e308, and stay text.
TEST(PeriodSheet, ConvertCode) {
    struct Case {
        std::string in;
        dalmiro::report::CodeValue out;
    } cases[] = {
        {"048", 48.0},
        {"0", 0.0},
        {"000", 0.0},
        {"538", 538.0},
        {"\uFF15\uFF13\uFF18", 538.0},
        {"123456789012345", 123456789012345.0},
        {"12345678901234567890123", 12345678901234567890123.0},
        {"", std::string("")},
        {"20B", std::string("20B")},
        {"\u00B9", std::string("\u00B9")},
        {"4\u2082", std::string("4\u2082")},
        {"12\xFF", std::string("12\xFF")},  // not UTF-8: text
        {"9007199254740993", 9007199254740992.0},  // the nearest double
        {std::string(400, '9'), std::string(400, '9')},  // beyond a double: text
    };
    for (const Case& c : cases) EXPECT_EQ(dalmiro::report::convert_code(c.in), c.out) << c.in;
}

TEST(PeriodSheet, NewSheetGoesAtItsPeriodsPlaceAndEarlierSheetsStayAsTheyWere) {
    TempDir dir;
    const std::string path = book_path(dir);
    // One RunBook serves the whole test, so every write after the first goes through add on the
    // same open book.
    RunBook run(path);
    run.write(with_identity({dalmiro::f29::CodeRow::table("20", "x", "1")}), "202301");
    workbook::Workbook first = workbook::load(path);
    ASSERT_EQ(first.sheets.size(), 1u);
    EXPECT_EQ(first.sheets[0].name, "202301");
    // Creating refuses a path that is taken and leaves its file as it is.
    const std::string created = file_bytes(path);
    // The refusal is an empty result, not an exception, which is why it is checked as a boolean.
    EXPECT_FALSE(dalmiro::report::PeriodWorkbook::create(path, dalmiro::report::period_sheet(identity(), "202302")));
    EXPECT_EQ(file_bytes(path), created);

    // Period sheets stand in calendar order whatever order they come in; the
    // sheet that was active stays so.
    run.write(with_identity({dalmiro::f29::CodeRow::table("538", "y", "2")}), "202212");
    // 202303 is written before 202302, so the next sheet has to go between two existing ones and
    // not simply at the end.
    run.write(identity(), "202303");
    run.write(identity(), "202302");
    workbook::Workbook book = workbook::load(path);
    ASSERT_EQ(book.sheets.size(), 4u);
    EXPECT_EQ(book.sheets[0].name, "202212");
    // The sheet 202301 moved from index 0 to 1 when 202212 went in front of it. The comparison
    // takes the whole sheet as loaded before, not just its name.
    EXPECT_EQ(book.sheets[1], first.sheets[0]);
    EXPECT_EQ(book.sheets[2].name, "202302");
    EXPECT_EQ(book.sheets[3].name, "202303");
    // The active sheet is stored as an index, so it has to move from 0 to 1 along with 202301.
    // Left at 0, it would point to 202212.
    EXPECT_EQ(book.active, 1);
}

// The refusal `call` ends in: its kind and text.
std::optional<workbook::WorkbookError> refusal_of(const std::function<void()>& call) {
    try {
        // Only a WorkbookError counts as a refusal. Any other exception passes through and fails
        // the test that made the call.
        call();
    } catch (const workbook::WorkbookError& e) {
        // The error is returned by value, so its fields can still be read after the handler ends.
        return e;
    }
    // A call that ends normally records a failure and gives an empty optional. Callers therefore
    // check the result with ASSERT_TRUE before they read from it.
    ADD_FAILURE() << "se esperaba un error";
    return std::nullopt;
}

TEST(PeriodSheet, TakenSheetNameIsRefusedAndTheFileStaysByteForByte) {
    TempDir dir;
    const std::string path = book_path(dir);
    RunBook run(path);
    run.write(with_identity({dalmiro::f29::CodeRow::table("20", "x", "1")}), "202301");
    run.write(identity(), "202302");
    const std::string before = file_bytes(path);
    // The rows differ from those already stored under 202301, so the name alone must cause the
    // refusal.
    const auto taken =
        refusal_of([&] { run.write(with_identity({dalmiro::f29::CodeRow::table("91", "y", "2")}), "202301"); });
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->kind, workbook::WorkbookErrorKind::name_taken);
    EXPECT_EQ(taken->sheet, "202301");
    EXPECT_EQ(std::string(taken->what()), "El libro ya tiene una hoja llamada «202301»; no se agrega otra");
    EXPECT_EQ(file_bytes(path), before);
    // One entry means that just the workbook is in the folder, with no temporary file left by the
    // saves or by the refused write.
    EXPECT_EQ(dir.entries(), 1u);

    // Letter case does not make another sheet name.
    run.write(identity(), "Año");
    const std::string with_three = file_bytes(path);
    // The names differ in ñ and Ñ as well as in o and O, so a comparison that folds just the ASCII
    // letters would let the second one in.
    const auto same_letters = refusal_of([&] { run.write(identity(), "AÑO"); });
    ASSERT_TRUE(same_letters);
    EXPECT_EQ(same_letters->kind, workbook::WorkbookErrorKind::name_taken);
    EXPECT_EQ(file_bytes(path), with_three);
}

// Each name breaks one rule, and the reason must be the exact text for that rule. The name of 32
// digits is one character over the limit.
TEST(PeriodSheet, BadSheetNamesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        std::string why;
    } cases[] = {
        {"", "está vacío"},
        {std::string(32, '2'), "tiene más de 31 caracteres"},
        {"2023:01", "contiene alguno de los caracteres : \\ / ? * [ ]"},
        {"2023/01", "contiene alguno de los caracteres : \\ / ? * [ ]"},
        {"2023\\01", "contiene alguno de los caracteres : \\ / ? * [ ]"},
        {"2023?", "contiene alguno de los caracteres : \\ / ? * [ ]"},
        {"2023*", "contiene alguno de los caracteres : \\ / ? * [ ]"},
        {"[2023]", "contiene alguno de los caracteres : \\ / ? * [ ]"},
        {"'202301", "empieza o termina con un apóstrofo"},
        {"202301'", "empieza o termina con un apóstrofo"},
        {"2023\n01", "contiene un carácter de control"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The book is created inside the call, so the refusal has to come before or during that
        // first create, and no file may remain after it.
        const auto refused = refusal_of([&] { write_period_sheet(identity(), book_path(dir), c.name); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->kind, workbook::WorkbookErrorKind::bad_sheet_name);
        EXPECT_EQ(refused->sheet, c.name);
        EXPECT_EQ(refused->reason, c.why);
        EXPECT_EQ(std::string(refused->what()),
                  "El nombre de hoja \"" + c.name + "\" no es válido en un libro XLSX: " + c.why);
        EXPECT_FALSE(fs::exists(dir / "Kestrova.xlsx"));
    }
    // 31 characters, most of them two bytes long, and an inner apostrophe are fine.
    TempDir dir;
    // Thirty one-byte letters and one two-byte ñ make 31 characters in 32 bytes. A limit counted
    // in bytes would refuse this name.
    const std::string long_name = std::string(30, 'a') + "\u00F1";
    RunBook run(book_path(dir));
    run.write(identity(), long_name);
    run.write(identity(), "20'23");
    workbook::Workbook book = workbook::load(dir / "Kestrova.xlsx");
    EXPECT_EQ(book.sheets[0].name, long_name);
    EXPECT_EQ(book.sheets[1].name, "20'23");
}

TEST(PeriodSheet, TextsAWorkbookCannotHoldAreRefused) {
    using workbook::TextFault;
    struct Case {
        dalmiro::f29::CodeRow row;
        // The place of the bad text as the message words it: the code itself, its value or its
        // glosa. When the fault is in the code, the code appears in quotes.
        std::string where;
        TextFault fault;
        std::string text;
    } cases[] = {
        {dalmiro::f29::CodeRow::table("2\x01", "g", "1"), "el código \"2\x01\"", TextFault::control_character,
         "La hoja 202301 no se puede escribir: el código \"2\x01\" contiene un carácter de control no permitido en un "
         "libro XLSX"},
        {dalmiro::f29::CodeRow::table("20", "g", "1\x1F"), "el valor del código 20", TextFault::control_character,
         "La hoja 202301 no se puede escribir: el valor del código 20 contiene un carácter de control no permitido en "
         "un libro XLSX"},
        {dalmiro::f29::CodeRow::table("20", "g\x07", "1"), "la glosa del código 20", TextFault::control_character,
         "La hoja 202301 no se puede escribir: la glosa del código 20 contiene un carácter de control no permitido "
         "en un libro XLSX"},
        {dalmiro::f29::CodeRow::identity("Folio", std::string("12\0", 3)), "el valor del código Folio",
         TextFault::control_character,
         "La hoja 202301 no se puede escribir: el valor del código Folio contiene un carácter de control no "
         "permitido en un libro XLSX"},
        {dalmiro::f29::CodeRow::table("20", "g", "1.0\xC3"), "el valor del código 20", TextFault::not_utf8,
         "La hoja 202301 no se puede escribir: el valor del código 20 no es texto UTF-8 válido"},
    };
    // Each row has a single fault. The Folio value is built with an explicit length of 3, as its
    // NUL would otherwise end the string after "12". In "1.0\xC3" the last byte opens a two-byte
    // UTF-8 sequence that never finishes, so the fault is not_utf8 and not a control character.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TempDir dir;
        const auto refused = refusal_of([&] { write_period_sheet({c.row}, book_path(dir), "202301"); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->kind, workbook::WorkbookErrorKind::bad_text);
        EXPECT_EQ(refused->sheet, "202301");
        EXPECT_EQ(refused->where, c.where);
        EXPECT_EQ(refused->text_fault, c.fault);
        EXPECT_EQ(std::string(refused->what()), c.text);
        EXPECT_FALSE(fs::exists(dir / "Kestrova.xlsx"));
    }
    // Tab, line feed and carriage return are ordinary text.
    TempDir dir;
    write_period_sheet({dalmiro::f29::CodeRow::table("20", "a\tb\nc\rd", "1")}, book_path(dir), "202301");
    // Row 1 is the first data row and column 2 the glosa. All three characters have to survive
    // both the save and the load.
    EXPECT_EQ(workbook::load(dir / "Kestrova.xlsx").sheets[0].find(1, 2)->text, "a\tb\nc\rd");
}

TEST(PeriodSheet, TakenOrUnwritableTargetKeepsWhatWasThere) {
    TempDir dir;
    // Anything holding the name is left as it is: a file, a folder.
    std::ofstream(dir / "texto.xlsx") << "no soy un libro";
    fs::create_directory(dir.path() / "carpeta.xlsx");
    // Both cases must end in an empty result without an exception, whether the name belongs to a
    // file that is no workbook or to a folder.
    for (const char* name : {"texto.xlsx", "carpeta.xlsx"})
        EXPECT_FALSE(dalmiro::report::PeriodWorkbook::create(book_path(dir, name),
                                                             dalmiro::report::period_sheet(identity(), "202301")))
            << name;
    EXPECT_EQ(file_bytes(dir / "texto.xlsx"), "no soy un libro");
    EXPECT_TRUE(fs::is_empty(dir.path() / "carpeta.xlsx"));
    // No folder to write in: the save fails.
    EXPECT_THROW(write_period_sheet(identity(), book_path(dir, "no-existe/Kestrova.xlsx"), "202301"),
                 workbook::WorkbookError);
    // The two entries are the text file and the folder made above. The failed save neither created
    // the folder no-existe nor left a file behind.
    EXPECT_EQ(dir.entries(), 2u);
}

TEST(PeriodSheet, DecimalCommaLocaleChangesNothing) {
    // The name is copied into a std::string because a later setlocale call may overwrite the
    // buffer that the returned pointer refers to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale could not be set and the current one is unchanged, so
    // skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "es_CL.UTF-8")) GTEST_SKIP() << "locale es_CL.UTF-8 no instalado";
    TempDir dir;
    // Writing and loading both run under the locale with the decimal comma, so number formatting
    // and number parsing are both put to the test.
    write_period_sheet({dalmiro::f29::CodeRow::table("048", "g", "1.234,5"),
                        dalmiro::f29::CodeRow::table("123456789012345", "g", "2")},
                       book_path(dir, "K.xlsx"), "202301");
    workbook::Workbook book = workbook::load(dir / "K.xlsx");
    // The locale belongs to the whole process. It is set back before the checks, since a failed
    // one must not leave it changed for later tests.
    std::setlocale(LC_ALL, previous.c_str());
    const workbook::Sheet& s = book.sheets[0];
    // The codes must come back as the exact numbers 48 and 123456789012345, the second long enough
    // for grouping marks or an exponent to spoil it. The value "1.234,5" stays text, with its dot
    // and comma as given.
    EXPECT_EQ(*s.find(1, 0), Cell::num(48));
    EXPECT_EQ(*s.find(1, 1), Cell::str("1.234,5"));
    EXPECT_EQ(*s.find(2, 0), Cell::num(123456789012345.0));
}

}  // namespace
