// A workbook written one sheet at a time: the file reads back exactly as a
// whole save of the same sheets would, the sheets already there are copied as
// stored, the active sheet stays where it was, and every refusal or failed
// save leaves the file and the object as they were.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "workbook/growing_workbook.hpp"
#include "workbook_test_support.hpp"

#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace dalmiro::workbook;
using dalmiro::testing::file_bytes;
using dalmiro::testing::header_style;
using dalmiro::testing::TempDir;

namespace {

// A period sheet with the header and `n` rows, with texts and numbers that
// need care in XML: entities, escapes, line breaks, blanks at the ends.
Sheet period_sheet(const std::string& name, int n) {
    static const std::vector<std::string> texts = {"1.234.567",
                                                   "a & b < c > d \"e\" 'f'",
                                                   "_x0041_ y _x005F_",
                                                   "línea 1\nlínea 2\ttab",
                                                   "con\rretorno",
                                                   "  espacios  ",
                                                   "control \x01 y \x1F",
                                                   "✅ 日本 𝄞",
                                                   "=SUM(A1)",
                                                   "Folio"};
    static const std::vector<double> numbers = {20,    0,    -1234.5, 0.1,  48,    123456789012345, 12345678901234567.0,
                                                1e300, 1e-7, 538,     -0.0, 2.5e16};
    Sheet s(name);
    s.set(0, 0, Cell::str("Código", header_style()));
    s.set(0, 1, Cell::str("Valor", header_style()));
    s.set(0, 2, Cell::str("Glosa", header_style()));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (i % 3 == 2)
            s.set(i + 1, 0, Cell::str(texts[k % texts.size()]));
        else
            s.set(i + 1, 0, Cell::num(numbers[k % numbers.size()] + (i >= 12 ? i : 0)));
        s.set(i + 1, 1, Cell::str(texts[(k + 3) % texts.size()]));
        if (i % 4 != 1) s.set(i + 1, 2, Cell::str(i % 4 == 3 ? "" : texts[(k + 5) % texts.size()]));
    }
    return s;
}

// A summary-like sheet: styles the period sheets do not use, formulas with
// and without results, merged ranges, column widths and a frozen pane.
Sheet styled_sheet(const std::string& name, CellRef freeze) {
    Sheet d(name);
    Style amount;
    amount.num_format = "#,##0";
    amount.halign = HAlign::right;
    amount.fill = 0xFFFF00;
    Style total = amount;
    total.bold = true;
    total.top = Border::medium;
    total.fill.reset();
    Style custom;
    custom.num_format = "0.000;[Red]-0.000";
    custom.valign = VAlign::center;
    custom.left = Border::thin;
    d.set(0, 0, Cell::str("Periodo", header_style()));
    d.set(1, 0, Cell{.style = header_style()});
    d.set(2, 0, Cell::str("enero 2023"));
    d.set(2, 1, Cell::num(1234567, amount));
    d.set(2, 2, Cell::num(-0.125, custom));
    d.set(3, 1, Cell::formula("SUM(B3:B3)", 1234567.0, total));
    d.set(3, 2, Cell::formula("B3*2 & \"<x>\""));
    d.set(5, 0, Cell::str("Las columnas en amarillo no están en el F29."));
    d.merges.push_back({0, 0, 1, 0});
    d.merges.push_back({5, 0, 5, 22});
    for (int c = 0; c < 23; ++c) d.col_widths[c] = 14;
    d.col_widths[23] = 20.5;
    d.col_widths[24] = 0.5;
    d.col_widths[25] = 3;
    d.freeze = freeze;
    return d;
}

struct EntryFacts {
    zip_uint64_t comp_size, size;
    zip_uint32_t crc;
    zip_uint16_t method;
    std::string raw;  // the stored (compressed) bytes
    bool operator==(const EntryFacts&) const = default;
};

// Every entry of a package with what it stores.
std::map<std::string, EntryFacts> package_entries(const fs::path& p) {
    std::map<std::string, EntryFacts> out;
    int error = 0;
    zip_t* z = zip_open(p.string().c_str(), ZIP_RDONLY, &error);
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_index(z, index, 0, &st);
        EntryFacts facts{st.comp_size, st.size, st.crc, st.comp_method, std::string(st.comp_size, '\0')};
        if (zip_file_t* f = zip_fopen_index(z, index, ZIP_FL_COMPRESSED)) {
            zip_fread(f, facts.raw.data(), facts.raw.size());
            zip_fclose(f);
        }
        out[st.name] = std::move(facts);
    }
    zip_discard(z);
    return out;
}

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

// The sheet parts of a package whose sheet view is selected.
std::vector<std::string> selected_parts(const fs::path& p) {
    std::vector<std::string> parts;
    for (const auto& [name, facts] : package_entries(p))
        if (name.starts_with("xl/worksheets/") && part_text(p, name).find("tabSelected=\"1\"") != std::string::npos)
            parts.push_back(name);
    return parts;
}

// The sheet the workbook is now, kept beside the file: each insert applied
// to a model of the whole workbook too, to compare with a whole save of it.
class Grown {
public:
    Grown(const fs::path& path, Sheet first) : path_(path) {
        std::optional<GrowingWorkbook> book = GrowingWorkbook::create(path, first);
        if (!book) throw std::runtime_error("the path is taken");
        book_.emplace(std::move(*book));
        whole_.sheets.push_back(std::move(first));
    }

    void insert(std::size_t index, Sheet sheet, GrowingWorkbook::Activation activation = {}) {
        book_->insert(index, sheet, activation);
        const std::size_t at = std::min(index, whole_.sheets.size());
        whole_.sheets.insert(whole_.sheets.begin() + static_cast<std::ptrdiff_t>(at), std::move(sheet));
        if (activation == GrowingWorkbook::Activation::make_active)
            whole_.active = static_cast<int>(at);
        else if (static_cast<std::size_t>(whole_.active) >= at)
            ++whole_.active;
    }

    const GrowingWorkbook& book() const { return *book_; }
    const Workbook& whole() const { return whole_; }

private:
    fs::path path_;
    std::optional<GrowingWorkbook> book_;
    Workbook whole_;
};

// What a whole save of `book` reads back as.
Workbook as_saved_whole(const Workbook& book, const TempDir& dir) {
    save(book, dir / "whole.xlsx");
    Workbook back = load(dir / "whole.xlsx");
    fs::remove(dir / "whole.xlsx");
    return back;
}

TEST(GrowingWorkbook, ReadsBackAsTheWholeSaveOfTheSameSheets) {
    struct Case {
        const char* what;
        bool styled_first;  // the file starts with a styled sheet
        bool styled_last;  // a styled sheet, with styles new to the file, goes after the period sheets
        bool inserted;  // sheets inserted first, between others and last, not active
        bool summary_in_front;  // a styled sheet is added in front, active
    };
    const Case cases[] = {
        {"period sheets only", false, false, false, false},
        {"a styled sheet first", true, false, false, false},
        {"a styled sheet last", false, true, false, false},
        {"sheets inserted at places", false, false, true, false},
        {"a summary in front, active", false, false, false, true},
        {"a styled file, sheets inserted, then a summary in front", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path path = dir / "libro.xlsx";
        Grown grown(path, c.styled_first ? styled_sheet("Portada", CellRef{1, 1}) : period_sheet("202301", 40));
        for (int i = 2; i <= 7; ++i) grown.insert(99, period_sheet("20230" + std::to_string(i), 10 * i + i % 2));
        if (c.styled_last) grown.insert(99, styled_sheet("Anexo", CellRef{0, 2}));
        if (c.inserted)
            for (const auto& [name, index] :
                 {std::pair<std::string, std::size_t>{"Inicio", 0}, {"Medio", 3}, {"Final", 99}, {"Segunda", 1}})
                grown.insert(index, period_sheet(name, 6));
        if (c.summary_in_front)
            grown.insert(0, styled_sheet("Detalle", CellRef{2, 0}), GrowingWorkbook::Activation::make_active);

        save(grown.whole(), dir / "whole.xlsx");
        const Workbook from_inserts = load(path);
        const Workbook from_whole = load(dir / "whole.xlsx");
        ASSERT_EQ(from_inserts.sheets.size(), from_whole.sheets.size());
        for (std::size_t i = 0; i < from_whole.sheets.size(); ++i)
            EXPECT_EQ(from_inserts.sheets[i], from_whole.sheets[i]) << from_whole.sheets[i].name;
        EXPECT_EQ(from_inserts, from_whole);

        // Texts come back as they went in, not only alike both ways (only
        // white space alone reads back as no text).
        const Sheet& sent = *grown.whole().find("202307");
        const Sheet& back = *from_inserts.find("202307");
        for (int r = 0; r < sent.row_count(); ++r)
            for (int col = 0; col < sent.col_count(r); ++col) {
                const Cell* cell = sent.find(r, col);
                if (cell->kind != Cell::Kind::text || cell->text.find_first_not_of(" ") == std::string::npos) continue;
                const Cell* read = back.find(r, col);
                ASSERT_NE(read, nullptr) << column_name(col) << r + 1;
                EXPECT_EQ(read->text, cell->text);
            }

        // What the object says is what the file holds.
        std::vector<std::string> names;
        for (const Sheet& sheet : from_whole.sheets) names.push_back(sheet.name);
        EXPECT_EQ(grown.book().sheet_names(), names);
        EXPECT_EQ(grown.book().active(), static_cast<std::size_t>(from_whole.active));
        // The names in order for file browsers too.
        std::string titles;
        for (const std::string& name : names) titles += "<vt:lpstr>" + name + "</vt:lpstr>";
        EXPECT_NE(part_text(path, "docProps/app.xml").find(titles), std::string::npos);
        // One selected tab: two open as a group of sheets.
        EXPECT_EQ(selected_parts(path).size(), 1u);
        EXPECT_EQ(dir.entries(), 2u) << "a temporary file was left behind";
    }
}

// The sheet the workbook opens on stays the same sheet, with the only
// selected tab, wherever a sheet goes, also just in front of it; and when a
// new sheet becomes the active one, the sheet that was active is the one that
// loses its selection, nothing else of it changing.
TEST(GrowingWorkbook, ActiveSheetStaysWhenASheetGoesJustInFrontOfIt) {
    TempDir dir;
    const fs::path path = dir / "libro.xlsx";
    Grown grown(path, period_sheet("202303", 5));  // the active sheet, at 0
    struct Step {
        std::size_t index;
        const char* name;
        std::size_t active_after;  // where 202303 then is
    };
    const Step steps[] = {
        {0, "202301", 1},  // just in front of it
        {1, "202302", 2},  // just in front of it again
        {3, "202304", 2},  // just after it
        {0, "202212", 3},  // first
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        grown.insert(step.index, period_sheet(step.name, 3));
        const Workbook back = load(path);
        EXPECT_EQ(back.sheets.at(static_cast<std::size_t>(back.active)).name, "202303");
        EXPECT_EQ(static_cast<std::size_t>(back.active), step.active_after);
        EXPECT_EQ(grown.book().active(), step.active_after);
        EXPECT_EQ(selected_parts(path).size(), 1u);
    }
    const std::vector<std::string> selected = selected_parts(path);
    grown.insert(0, styled_sheet("Detalle", CellRef{2, 0}), GrowingWorkbook::Activation::make_active);
    const Workbook back = load(path);
    EXPECT_EQ(back.active, 0);
    EXPECT_EQ(grown.book().active(), 0u);
    EXPECT_EQ(back, as_saved_whole(grown.whole(), dir));
    ASSERT_EQ(selected_parts(path).size(), 1u);
    EXPECT_NE(selected_parts(path), selected) << "the sheet that was active is still selected";
}

// A save rewrites the parts that list the sheets and adds the new sheet's
// part; every other part is copied as it is stored (also the styles, when the
// new sheet brings none the file lacks).
TEST(GrowingWorkbook, OtherPartsAreCopiedAsStored) {
    TempDir dir;
    const fs::path path = dir / "libro.xlsx";
    Grown grown(path, period_sheet("202301", 30));
    grown.insert(1, period_sheet("202302", 30));
    const std::set<std::string> lists = {"[Content_Types].xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                         "docProps/app.xml"};
    struct Step {
        const char* what;
        std::function<void()> insert;
        std::set<std::string> also_changed;
    };
    const Step steps[] = {
        {"a period sheet", [&] { grown.insert(2, period_sheet("202303", 5)); }, {}},
        {"a sheet with styles new to the file",
         [&] {
             grown.insert(3, styled_sheet("Anexo", CellRef{1, 0}));
         },
         {"xl/styles.xml"}},
        {"a sheet made the active one",
         [&] { grown.insert(0, period_sheet("Resumen", 2), GrowingWorkbook::Activation::make_active); },
         {"xl/worksheets/sheet1.xml"}},  // the sheet that was active, unselected
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = package_entries(path);
        step.insert();
        const auto after = package_entries(path);
        EXPECT_EQ(after.size(), before.size() + 1);
        for (const auto& [name, facts] : before) {
            ASSERT_TRUE(after.count(name)) << name;
            if (lists.count(name) || step.also_changed.count(name)) {
                EXPECT_NE(after.at(name), facts) << name << " was not written again";
            } else {
                EXPECT_EQ(after.at(name), facts) << name << " was not copied as stored";
            }
        }
    }
    const std::string types = part_text(path, "[Content_Types].xml");
    for (const auto& [name, facts] : package_entries(path)) {
        if (name.starts_with("xl/worksheets/")) {
            EXPECT_NE(types.find("PartName=\"/" + name + "\""), std::string::npos) << name;
        }
    }
    EXPECT_EQ(load(path), as_saved_whole(grown.whole(), dir));
}

// What the file format cannot hold, and a name the workbook has already, is
// refused before anything is written; a save that fails leaves the file as it
// was. Either way the workbook goes on from the file as it is.
TEST(GrowingWorkbook, RefusalsAndFailedSavesLeaveTheFileAndTheWorkbookAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void(Sheet&)> change;
        WorkbookErrorKind kind;
        std::string text;
    };
    const std::vector<Case> refused = {
        {"an infinite number", [](Sheet& s) { s.set(5, 0, Cell::num(std::numeric_limits<double>::infinity())); },
         WorkbookErrorKind::bad_value,
         "No se pudo guardar el libro libro.xlsx: celda A6 de la hoja 202303: número no finito"},
        {"malformed UTF-8", [](Sheet& s) { s.set(5, 1, Cell::str("a\xC3")); }, WorkbookErrorKind::bad_text,
         "No se pudo guardar el libro libro.xlsx: celda B6 de la hoja 202303: texto no válido"},
        {"a control character in a formula", [](Sheet& s) { s.set(5, 0, Cell::formula("A1&\"\x01\"")); },
         WorkbookErrorKind::bad_text,
         "No se pudo guardar el libro libro.xlsx: celda A6 de la hoja 202303: texto no válido"},
        {"the name of a sheet there", [](Sheet& s) { s.name = "202301"; }, WorkbookErrorKind::name_taken,
         "El libro ya tiene una hoja llamada «202301»; no se agrega otra"},
        {"a name too long for a sheet", [](Sheet& s) { s.name = std::string(32, 'x'); },
         WorkbookErrorKind::bad_sheet_name,
         "No se pudo guardar el libro libro.xlsx: el nombre de hoja \"" + std::string(32, 'x') +
             "\" no es válido en un libro XLSX o ya está en uso"},
        {"a character no sheet name takes", [](Sheet& s) { s.name = "2023/02"; }, WorkbookErrorKind::bad_sheet_name,
         "No se pudo guardar el libro libro.xlsx: el nombre de hoja \"2023/02\" no es válido en un libro XLSX o ya "
         "está en uso"},
    };
    TempDir dir;
    const fs::path path = dir / "libro.xlsx";
    Grown grown(path, period_sheet("202301", 8));
    grown.insert(1, period_sheet("202302", 8));
    const std::string bytes = file_bytes(path);
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        Sheet s = period_sheet("202303", 8);
        c.change(s);
        try {
            grown.insert(2, s);
            ADD_FAILURE() << "not refused";
        } catch (const WorkbookError& e) {
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        EXPECT_EQ(file_bytes(path), bytes);
        EXPECT_EQ(dir.entries(), 1u);
    }
    // A folder takes the workbook's name: the save fails.
    fs::rename(path, dir / "aparte.xlsx");
    fs::create_directory(path);
    try {
        grown.insert(2, period_sheet("202303", 8));
        ADD_FAILURE() << "the save did not fail";
    } catch (const WorkbookError& e) {
        EXPECT_EQ(e.kind, WorkbookErrorKind::save_failed);
        EXPECT_EQ(e.file, "libro.xlsx");
        EXPECT_EQ(std::string(e.what()), "No se pudo guardar el libro libro.xlsx: existe una carpeta con ese nombre");
    }
    EXPECT_TRUE(fs::is_empty(path));
    fs::remove(path);
    EXPECT_EQ(grown.book().sheet_names(), (std::vector<std::string>{"202301", "202302"}));

    grown.insert(2, period_sheet("202304", 8));
    EXPECT_EQ(load(path), as_saved_whole(grown.whole(), dir));
}

// Blanks at either end of a text survive: the sheet's part tells XML readers
// to keep them (xml:space="preserve"), as spreadsheet programs need.
TEST(GrowingWorkbook, BlanksAtTheEndsOfATextAreKept) {
    const std::vector<std::string> texts = {"valor ", " valor", "  dos  ", "tab\t", "\ttab", "línea\n", "sin blancos"};
    TempDir dir;
    const fs::path path = dir / "libro.xlsx";
    Grown grown(path, period_sheet("202301", 2));
    Sheet added("202302");
    for (std::size_t i = 0; i < texts.size(); ++i) added.set(static_cast<int>(i), 0, Cell::str(texts[i]));
    grown.insert(1, added);

    const Workbook book = load(path);
    const Sheet* back = book.find("202302");
    ASSERT_NE(back, nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Cell* cell = back->find(static_cast<int>(i), 0);
        ASSERT_NE(cell, nullptr) << texts[i];
        EXPECT_EQ(cell->text, texts[i]);
    }
    const std::string part = part_text(path, "xl/worksheets/sheet2.xml");
    for (const std::string text : {"valor ", " valor", "  dos  ", "tab\t", "\ttab", "línea\n"})
        EXPECT_NE(part.find("<t xml:space=\"preserve\">" + text + "</t>"), std::string::npos) << text;
    EXPECT_NE(part.find("<t>sin blancos</t>"), std::string::npos);
}

// A new workbook never takes the place of anything that holds its name.
TEST(GrowingWorkbook, CreateNeverReplacesWhatHoldsTheName) {
    TempDir dir;
    dalmiro::testing::write_file(dir / "texto.xlsx", "no soy un libro");
    fs::create_directory(dir / "carpeta.xlsx");
    ASSERT_TRUE(GrowingWorkbook::create(dir / "libro.xlsx", period_sheet("202301", 3)));
    const std::string book = file_bytes(dir / "libro.xlsx");
    for (const char* name : {"texto.xlsx", "carpeta.xlsx", "libro.xlsx"})
        EXPECT_FALSE(GrowingWorkbook::create(dir / name, period_sheet("202302", 3))) << name;
    EXPECT_EQ(file_bytes(dir / "texto.xlsx"), "no soy un libro");
    EXPECT_TRUE(fs::is_empty(dir / "carpeta.xlsx"));
    EXPECT_EQ(file_bytes(dir / "libro.xlsx"), book);
    EXPECT_EQ(dir.entries(), 3u);
    EXPECT_THROW(GrowingWorkbook::create(dir / "no-existe" / "libro.xlsx", period_sheet("202301", 3)), WorkbookError);
}

// A disk that fills up while the new file is written: the save fails with our
// message and the old file is still there, whole.
TEST(GrowingWorkbook, FullDiskKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "the full disk is RLIMIT_FSIZE in a forked child: POSIX only";
#else
    TempDir dir;
    const fs::path path = dir / "libro.xlsx";
    Grown grown(path, period_sheet("202301", 60));
    for (int i = 2; i <= 9; ++i) grown.insert(99, period_sheet("20230" + std::to_string(i), 60));
    const std::string bytes = file_bytes(path);

    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
        const auto limit = static_cast<rlim_t>(bytes.size() / 2);
        rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        try {
            grown.insert(99, period_sheet("202310", 60));
        } catch (const WorkbookError& e) {
            const bool as_told = e.kind == WorkbookErrorKind::save_failed &&
                                 e.system_error == std::errc::file_too_large &&
                                 std::string(e.what()) == "No se pudo guardar el libro libro.xlsx: File too large";
            _exit(as_told ? 0 : 2);
        }
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: another message, 3: no failure";
    EXPECT_EQ(file_bytes(path), bytes);
    EXPECT_EQ(dir.entries(), 1u) << "a temporary file was left behind";
    EXPECT_EQ(load(path), as_saved_whole(grown.whole(), dir));
#endif
}

TEST(GrowingWorkbook, LibreOfficeOpensEveryAddedSheet) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice no está instalado";
    TempDir dir;
    Sheet first("202301");
    first.set(0, 0, Cell::str("Código", header_style()));
    first.set(1, 0, Cell::num(20));
    Grown grown(dir / "libro.xlsx", first);
    Sheet second("202302");
    second.set(0, 0, Cell::str("Código", header_style()));
    second.set(0, 1, Cell::str("Valor", header_style()));
    second.set(1, 0, Cell::num(48));
    second.set(1, 1, Cell::str("1.234 & <5>"));
    second.set(2, 0, Cell::num(0.1));
    second.set(2, 1, Cell::str("=SUM(A1)"));
    second.set(3, 0, Cell::str("blanco al final "));
    second.set(3, 1, Cell::str(" y al principio"));
    grown.insert(1, second);
    Sheet third("A&B");
    third.set(0, 0, Cell::str("Glosa", header_style()));
    third.set(1, 0, Cell::str("_x0041_ ✅"));
    grown.insert(0, third, GrowingWorkbook::Activation::make_active);

    // The last field of the filter options (-1) writes every sheet to its own
    // file, "libro-<sheet>.csv".
    const std::string command = "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                                "' LC_ALL=C timeout 180 soffice -env:UserInstallation=file://" + dir.path().string() +
                                "/perfil --headless --convert-to 'csv:Text - txt - csv "
                                "(StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'"
                                " --outdir salida libro.xlsx >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(file_bytes(dir.path() / "salida" / "libro-202301.csv"), "Código\n20\n");
    EXPECT_EQ(file_bytes(dir.path() / "salida" / "libro-202302.csv"),
              "Código,Valor\n48,1.234 & <5>\n0.1,=SUM(A1)\nblanco al final , y al principio\n");
    EXPECT_EQ(file_bytes(dir.path() / "salida" / "libro-A&B.csv"), "Glosa\n_x0041_ ✅\n");
}

}  // namespace
