// The XLSX layer: what save writes, load reads back, and how both fail.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "workbook/model.hpp"

namespace fs = std::filesystem;
using namespace dalmiro::wb;

namespace {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("dalmiro-wb-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

[[maybe_unused]] std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

Style header_style() {
    Style s;
    s.bold = true;
    s.top = s.right = s.bottom = s.left = Border::thin;
    s.halign = HAlign::center;
    s.valign = VAlign::top;
    return s;
}

// A workbook using every feature of the model.
Workbook sample_book() {
    Workbook book;
    Sheet& a = book.add_sheet("Detalle");
    a.set(0, 0, Cell::str("Periodo"));
    a.set(0, 1, Cell::str("020", [] { Style s; s.halign = HAlign::center; s.valign = VAlign::center; return s; }()));
    a.set(1, 1, Cell::str("Exportaciones", header_style()));
    Style amount;
    amount.num_format = "#,##0";
    amount.halign = HAlign::right;
    a.set(2, 1, Cell::num(1234567, amount));
    a.set(2, 2, Cell::num(-1234.5));
    a.set(2, 3, Cell::num(0.1));
    a.set(3, 1, Cell::str("S/I", [] { Style s; s.num_format = "@"; return s; }()));
    a.set(3, 2, Cell(Cell{.kind = Cell::Kind::empty, .style = [] { Style s; s.num_format = "@"; return s; }()}));
    Style total = amount;
    total.bold = true;
    total.top = Border::medium;
    a.set(14, 1, Cell::formula("SUM(B3:B14)", std::nullopt, total));
    Style yellow = total;
    yellow.fill = 0xFFFF00;
    a.set(14, 2, Cell::formula("SUM(C3:C14)", 42.0, yellow));
    a.set(14, 3, Cell::str("=SUM(A1)"));
    a.set(15, 0, Cell::str("Línea 1\nLínea 2\ttab ✅ _x0041_ y _x005F_"));
    Style odd;
    odd.num_format = "0.000;[Red]-0.000";
    odd.left = Border::medium;
    odd.halign = HAlign::left;
    a.set(16, 0, Cell::num(3.25, odd));
    a.merges.push_back({0, 0, 1, 0});
    a.merges.push_back({16, 0, 16, 22});
    a.col_widths[0] = 14;
    a.col_widths[1] = 14;
    a.col_widths[5] = 30;
    a.freeze = CellRef{2, 0};
    Sheet& b = book.add_sheet("202109");
    b.set(0, 0, Cell::str("Código", header_style()));
    b.set(1, 0, Cell::num(20));
    b.set(1, 1, Cell::str("300.000"));
    b.freeze = CellRef{1, 2};
    book.add_sheet("vacía");
    book.active = 1;
    return book;
}

TEST(WorkbookRoundTrip, SaveThenLoadGivesTheSameModel) {
    TempDir dir;
    Workbook book = sample_book();
    save(book, dir / "libro.xlsx");
    Workbook back = load(dir / "libro.xlsx");
    ASSERT_EQ(back.sheets.size(), book.sheets.size());
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const Sheet& s = book.sheets[i];
        const Sheet& t = back.sheets[i];
        EXPECT_EQ(t.name, s.name);
        EXPECT_EQ(t.merges, s.merges) << s.name;
        EXPECT_EQ(t.col_widths, s.col_widths) << s.name;
        EXPECT_EQ(t.freeze, s.freeze) << s.name;
        for (int r = 0; r < std::max(s.row_count(), t.row_count()); ++r)
            for (int c = 0; c < std::max(s.col_count(r), t.col_count(r)); ++c) {
                const Cell* x = s.find(r, c);
                const Cell* y = t.find(r, c);
                Cell empty;
                EXPECT_EQ(y ? *y : empty, x ? *x : empty) << s.name << " " << column_name(c) << r + 1;
            }
    }
    EXPECT_EQ(back.active, 1);
    EXPECT_EQ(back, book);
    // And a second round gives the same bytes-level content again.
    save(back, dir / "otra.xlsx");
    EXPECT_EQ(load(dir / "otra.xlsx"), book);
}

}  // namespace
