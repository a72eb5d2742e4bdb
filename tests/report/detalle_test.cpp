// The Detalle sheet and its derived columns: collection, ordering, cleaning,
// totals, derived values, failures, and the sample workbooks end to end.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "integration/workbook_diff.hpp"
#include "report/detalle_excel.hpp"
#include "report/period_sheet.hpp"
#include "support/fixtures.hpp"
#include "workbook/model.hpp"
#include "workbook/workbook_test_support.hpp"

namespace fs = std::filesystem;
using namespace dalmiro;
using dalmiro::testing::file_bytes;
using dalmiro::testing::TempDir;
using wb::Cell;
using wb::Sheet;
using wb::Style;
using wb::Workbook;

namespace {

const std::string kNota =
    "Las columnas '000', '001', '002', '003', '004', '005' en amarillo no están en el F29, "
    "sino que son calculadas para un mayor análisis.";

// A period sheet as the period-sheet writer lays it out: header row, then
// (Código, Valor) rows; a code given as digits becomes a number.
struct Fila {
    std::string codigo;
    std::string valor;  // "" leaves the Valor cell without a value
    bool como_texto = false;  // keep an all-digit code as text
};

Sheet hoja_periodo(const std::string& nombre, const std::vector<Fila>& filas) {
    Style cabecera;
    cabecera.bold = true;
    cabecera.top = cabecera.right = cabecera.bottom = cabecera.left = wb::Border::thin;
    cabecera.halign = wb::HAlign::center;
    cabecera.valign = wb::VAlign::top;
    Sheet hoja(nombre);
    hoja.set(0, 0, Cell::str("Código", cabecera));
    hoja.set(0, 1, Cell::str("Valor", cabecera));
    hoja.set(0, 2, Cell::str("Glosa", cabecera));
    int r = 1;
    for (const Fila& f : filas) {
        const bool digitos = !f.codigo.empty() && f.codigo.find_first_not_of("0123456789") == std::string::npos;
        hoja.set(r, 0, digitos && !f.como_texto ? Cell::num(std::stod(f.codigo)) : Cell::str(f.codigo));
        if (!f.valor.empty()) hoja.set(r, 1, Cell::str(f.valor));
        ++r;
    }
    return hoja;
}

std::vector<Fila> identidad(const std::string& periodo) {
    return {{"Folio", "123456789"}, {"Periodo", periodo}, {"RUT", "76.123.456-7"}};
}

std::vector<Fila> mas(std::vector<Fila> a, const std::vector<Fila>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Workbook libro_de(const std::vector<Sheet>& hojas) {
    Workbook libro;
    libro.sheets = hojas;
    return libro;
}

// Period names 202301, 202302, ... going on into the next years.
std::string periodo_numero(int i) {
    const int anio = 2023 + i / 12;
    const int mes = 1 + i % 12;
    return std::to_string(anio) + (mes < 10 ? "0" : "") + std::to_string(mes);
}

Workbook libro_de_periodos(int n) {
    std::vector<Sheet> hojas;
    for (int i = 0; i < n; ++i)
        hojas.push_back(hoja_periodo(periodo_numero(i), {{"20", std::to_string(i + 1) + ".000"}, {"538", "19"}}));
    return libro_de(hojas);
}

const Cell& celda(const Workbook& libro, int fila, int col) {
    static const Cell vacia;
    const Sheet* hoja = libro.find("Detalle");
    if (!hoja) throw std::runtime_error("no Detalle sheet");
    const Cell* c = hoja->find(fila, col);
    return c ? *c : vacia;
}

int columna(std::string_view codigo) {
    for (std::size_t i = 0; i < codigos_buscados.size(); ++i)
        if (codigos_buscados[i] == codigo) return static_cast<int>(i) + 1;
    throw std::runtime_error("unknown code");
}

Style estilo_numero() {
    Style s;
    s.num_format = "#,##0";
    s.halign = wb::HAlign::right;
    return s;
}

Style estilo_texto() {
    Style s;
    s.num_format = "@";
    return s;
}

Style estilo_derivado() {
    Style s = estilo_numero();
    s.fill = 0xFFFF00;
    return s;
}

void construir(Workbook& libro) { build_detalle(libro); }

// ---- Layout ----

TEST(DetalleLayout, HeaderRowsWidthsPanesAndPlace) {
    const std::vector<std::pair<std::string, std::string>> catalogo{
        {"020", "Exportaciones"},    {"142", "Ventas Exentas"},     {"538", "Total IVA DF"},
        {"000", "Total Ventas"},     {"563", "Base Imponible"},     {"001", "Diferencia 563"},
        {"062", "PPM Determinado"},  {"066", "PPM Renta Presunta"}, {"005", "IVA CF del Mes"},
        {"504", "Remanente CF"},     {"537", "Total IVA CF"},       {"003", "Compras Netas"},
        {"562", "Compras Exentas"},  {"004", "Total Compras"},      {"593", "Dev. IVA CF"},
        {"525", "IVA Act. Fijos"},   {"002", "Neto Act.Fijos"},     {"048", "Ret. I.Unico"},
        {"049", "Ret. 3% Rta 42 1"}, {"155", "Ret. 3% Rta 42 2"},   {"151", "Ret. 2da. Cat."},
        {"547", "Total Determinado"}};
    ASSERT_EQ(codigos_etiquetas.size(), catalogo.size());
    for (std::size_t i = 0; i < catalogo.size(); ++i) {
        EXPECT_EQ(codigos_etiquetas[i].codigo, catalogo[i].first);
        EXPECT_EQ(codigos_etiquetas[i].etiqueta, catalogo[i].second);
        EXPECT_EQ(codigos_buscados[i], catalogo[i].first);
    }

    Workbook libro = libro_de({hoja_periodo("202301", {{"20", "1"}})});
    construir(libro);
    ASSERT_EQ(libro.sheets.size(), 2u);
    EXPECT_EQ(libro.sheets[0].name, "Detalle");
    EXPECT_EQ(libro.sheets[1].name, "202301");
    EXPECT_EQ(libro.active, 0);
    const Sheet& hoja = libro.sheets[0];

    Style periodo;  // the merged cell's outer frame, right and bottom
    periodo.right = periodo.bottom = wb::Border::thin;
    EXPECT_EQ(celda(libro, 0, 0), Cell::str("Periodo", periodo));
    EXPECT_EQ(celda(libro, 1, 0), Cell{.style = periodo});
    Style codigo;
    codigo.halign = wb::HAlign::center;
    codigo.valign = wb::VAlign::center;
    Style etiqueta = codigo;
    etiqueta.bold = true;
    etiqueta.top = etiqueta.right = etiqueta.bottom = etiqueta.left = wb::Border::thin;
    for (std::size_t i = 0; i < catalogo.size(); ++i) {
        const int col = static_cast<int>(i) + 1;
        EXPECT_EQ(celda(libro, 0, col), Cell::str(catalogo[i].first, codigo)) << col;
        EXPECT_EQ(celda(libro, 1, col), Cell::str(catalogo[i].second, etiqueta)) << col;
    }
    EXPECT_EQ(hoja.merges, (std::vector<wb::Range>{{0, 0, 1, 0}}));
    std::map<int, double> anchos;
    for (int c = 0; c <= 22; ++c) anchos[c] = 14;
    EXPECT_EQ(hoja.col_widths, anchos);
    ASSERT_TRUE(hoja.freeze.has_value());
    EXPECT_EQ(*hoja.freeze, (wb::CellRef{2, 0}));
    EXPECT_EQ(hoja.col_count(0), 23);
}

TEST(DetalleLayout, PeriodsInCalendarOrderSheetsKeepTheirs) {
    Workbook libro = libro_de({hoja_periodo("202303", {{"20", "3"}}), hoja_periodo("202301", {{"20", "1"}}),
                               hoja_periodo("20232", {{"20", "2"}})});
    construir(libro);
    std::vector<std::string> nombres;
    for (const Sheet& s : libro.sheets) nombres.push_back(s.name);
    EXPECT_EQ(nombres, (std::vector<std::string>{"Detalle", "202303", "202301", "20232"}));
    const std::vector<std::string> meses{"enero 2023", "febrero 2023", "marzo 2023"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(celda(libro, 2 + i, 0), Cell::str(meses[static_cast<std::size_t>(i)]));
        EXPECT_EQ(celda(libro, 2 + i, 1), Cell::num(i + 1, estilo_numero()));
    }
}

// ---- Collecting and cleaning ----

TEST(DetalleCollect, FirstNumericMatchPerCode) {
    Workbook libro = libro_de(
        {hoja_periodo("202301", mas({{"538", "999", true}, {"547", "7", true}},  // codes held as text never match
                                    mas(identidad("202301"), {
                                                                 {"Código", "Valor"},  // a header row inside a table
                                                                 {"20", "1.000"},  // the number 20 is "020"
                                                                 {"538", "2.000"},
                                                                 {"538", "3.000"},  // a second 538: not taken
                                                                 {"0", "4.000"},  // "000" is looked up as 0
                                                                 {"142", ""},  // empty Valor: no value
                                                                 {"20B", "9"},
                                                             })))});
    construir(libro);
    EXPECT_EQ(celda(libro, 2, columna("020")), Cell::num(1000, estilo_numero()));
    EXPECT_EQ(celda(libro, 2, columna("538")), Cell::num(2000, estilo_numero()));
    EXPECT_EQ(celda(libro, 2, columna("000")), Cell::num(4000, estilo_numero()));
    EXPECT_EQ(celda(libro, 2, columna("142")), Cell{.style = estilo_texto()});
    EXPECT_EQ(celda(libro, 2, columna("547")), Cell{.style = estilo_texto()});
    EXPECT_EQ(celda(libro, 2, columna("062")), Cell{.style = estilo_texto()});
}

TEST(DetalleCollect, ValuesAsTheyReachTheSheet) {
    struct Caso {
        std::string valor;
        Cell esperada;
    };
    const std::vector<Caso> casos{
        {"1.234.567", Cell::num(1234567, estilo_numero())},
        {"-12.345", Cell::num(-12345, estilo_numero())},
        {"1.234,56", Cell::num(1235, estilo_numero())},
        {"2,5", Cell::num(2, estilo_numero())},
        {"3,5", Cell::num(4, estilo_numero())},
        {"12.5", Cell::num(125, estilo_numero())},
        {"S/I", Cell::str("S/I", estilo_texto())},
        {"inf", Cell::str("inf", estilo_texto())},
        {"1_000", Cell::str("1_000", estilo_texto())},
        {"=SUM(A1:A2)", Cell::str("=SUM(A1:A2)", estilo_texto())},  // never a formula
    };
    std::vector<Sheet> hojas;
    for (std::size_t i = 0; i < casos.size(); ++i)
        hojas.push_back(hoja_periodo(periodo_numero(static_cast<int>(i)), {{"20", casos[i].valor}}));
    Workbook libro = libro_de(hojas);
    construir(libro);
    for (std::size_t i = 0; i < casos.size(); ++i)
        EXPECT_EQ(celda(libro, 2 + static_cast<int>(i), 1), casos[i].esperada) << casos[i].valor;
}

TEST(DetalleCollect, NumberInValorCellIsRoundedToo) {
    Workbook libro = libro_de({hoja_periodo("202301", {{"20", "x"}, {"142", "x"}})});
    libro.sheets[0].set(1, 1, Cell::num(2.5));
    libro.sheets[0].set(2, 1, Cell::num(-7.5));
    construir(libro);
    EXPECT_EQ(celda(libro, 2, 1), Cell::num(2, estilo_numero()));
    EXPECT_EQ(celda(libro, 2, 2), Cell::num(-8, estilo_numero()));
}

TEST(DetalleCleaning, Amounts) {
    const std::vector<std::pair<std::string, std::optional<double>>> casos{
        {"1.234.567", 1234567},
        {"-12.345", -12345},
        {"1.234,56", 1235},
        {"2,5", 2},
        {"3,5", 4},
        {"-2,5", -2},
        {"12.5", 125},
        {"0", 0},
        {"+5", 5},
        {",5", 0},
        {"5,", 5},
        {"1,5e3", 1500},
        {"1E2", 100},
        {" 1.000 ", 1000},
        {"\t7\n", 7},
        {"\u00a01.000\u00a0", 1000},
        {"-0,4", 0},
        {"1e-400", 0},
        {"1e400", std::nullopt},
        {"S/I", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1_000", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1 000", std::nullopt},
        {"$1.000", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"\uff11\uff12", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& [texto, esperado] : casos) {
        const auto obtenido = limpiar_monto(texto);
        EXPECT_EQ(obtenido, esperado) << "'" << texto << "'";
        if (obtenido && *obtenido == 0) {
            EXPECT_FALSE(std::signbit(*obtenido)) << "negative zero from " << texto;
        }
    }
}

TEST(DetalleCleaning, HalvesGoToEven) {
    const std::vector<std::pair<double, double>> casos{
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, -0}, {-1.5, -2}, {2.4999999, 2}, {526.3157894736842, 526}};
    for (const auto& [x, esperado] : casos) EXPECT_EQ(redondear_mitad_par(x), esperado) << x;
}

TEST(DetallePeriods, SheetNamesAsYearAndMonth) {
    const std::vector<std::pair<std::string, std::optional<std::pair<int, int>>>> casos{
        {"202301", std::pair{2023, 1}},  {"20231", std::pair{2023, 1}},
        {"202312", std::pair{2023, 12}}, {"20239", std::pair{2023, 9}},
        {"199910", std::pair{1999, 10}}, {"202313", std::nullopt},
        {"202300", std::nullopt},        {"20230", std::nullopt},
        {"2023", std::nullopt},          {"2023012", std::nullopt},
        {"2023-01", std::nullopt},       {" 202301", std::nullopt},
        {"202301 ", std::nullopt},       {"abcdef", std::nullopt},
        {"000001", std::nullopt},        {"", std::nullopt},
        {"Hoja1", std::nullopt},
    };
    for (const auto& [nombre, esperado] : casos) {
        const auto p = parse_periodo(nombre);
        ASSERT_EQ(p.has_value(), esperado.has_value()) << nombre;
        if (p) {
            EXPECT_EQ(std::pair(p->anio, p->mes), *esperado) << nombre;
        }
    }
}

// ---- Totals row ----

TEST(DetalleTotals, SumFormulasWithTheirResults) {
    struct Caso {
        int periodos;
        int fila_totales;  // 0-based
        std::string formula_b;
    };
    const std::vector<Caso> casos{{1, 14, "SUM(B3:B3)"},
                                  {3, 14, "SUM(B3:B5)"},
                                  {12, 14, "SUM(B3:B14)"},
                                  {13, 15, "SUM(B3:B15)"},
                                  {24, 26, "SUM(B3:B26)"}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.periodos);
        Workbook libro = libro_de_periodos(caso.periodos);
        construir(libro);
        const Sheet& hoja = *libro.find("Detalle");
        Style etiqueta;
        etiqueta.bold = true;
        etiqueta.top = wb::Border::medium;
        EXPECT_EQ(celda(libro, caso.fila_totales, 0), Cell::str("TOTAL...", etiqueta));
        Style total = estilo_numero();
        total.bold = true;
        total.top = wb::Border::medium;
        // Column B holds 1.000, 2.000, ... per period; D holds 19 each.
        const double suma_b = 1000.0 * caso.periodos * (caso.periodos + 1) / 2;
        EXPECT_EQ(celda(libro, caso.fila_totales, 1), Cell::formula(caso.formula_b, suma_b, total));
        EXPECT_EQ(celda(libro, caso.fila_totales, 4),
                  Cell::formula("SUM(E3:E" + std::to_string(2 + caso.periodos) + ")", 0.0, total));
        EXPECT_EQ(celda(libro, caso.fila_totales, 22),
                  Cell::formula("SUM(W3:W" + std::to_string(2 + caso.periodos) + ")", 0.0, total));
        EXPECT_EQ(celda(libro, caso.fila_totales, 3).number, 19.0 * caso.periodos);
        // Nothing between the last period and the totals row, nothing below it.
        for (int fila = 2 + caso.periodos; fila < caso.fila_totales; ++fila)
            for (int col = 0; col <= 22; ++col) EXPECT_FALSE(celda(libro, fila, col).present()) << fila << "," << col;
        EXPECT_EQ(hoja.row_count(), caso.fila_totales + 1);

        // The derived step finds the totals row by its label and puts the note two rows below.
        apply_derived_columns(libro);
        const double suma_e = 100.0 * caso.periodos + suma_b;  // 000 = 020 + 19 / 0.19
        Style total_derivado = total;
        total_derivado.fill = 0xFFFF00;
        EXPECT_EQ(celda(libro, caso.fila_totales, columna("000")), Cell::num(suma_e, total_derivado));
        EXPECT_EQ(celda(libro, caso.fila_totales, 1).kind, Cell::Kind::formula);
        EXPECT_FALSE(celda(libro, caso.fila_totales + 1, 0).present());
        Style centrado;
        centrado.halign = wb::HAlign::center;
        EXPECT_EQ(celda(libro, caso.fila_totales + 2, 0), Cell::str(kNota, centrado));
        EXPECT_EQ(hoja.merges.back(), (wb::Range{caso.fila_totales + 2, 0, caso.fila_totales + 2, 22}));
    }
}

// ---- Derived columns ----

TEST(DetalleDerived, ValuesFromTheDeclaredCodes) {
    struct Caso {
        std::string nombre;
        std::vector<Fila> fuentes;
        std::map<std::string, double> esperados;
    };
    const std::vector<Caso> casos{
        {"worked example",
         {{"20", "0"},
          {"142", "150"},
          {"538", "19"},
          {"563", "200"},
          {"537", "95"},
          {"504", "19"},
          {"562", "20"},
          {"525", "38"}},
         {{"000", 250}, {"001", 50}, {"002", 200}, {"005", 76}, {"003", 400}, {"004", 420}}},
        {"538 alone", {{"538", "100"}}, {{"000", 526}, {"001", 526}, {"002", 0}, {"005", 0}, {"003", 0}, {"004", 0}}},
        {"504 empty", {{"537", "190"}}, {{"005", 190}, {"003", 1000}, {"004", 1000}}},
        {"504 text", {{"537", "190"}, {"504", "S/I"}}, {{"005", 190}, {"003", 1000}}},
        {"negative 001", {{"142", "100"}, {"563", "1.100"}}, {{"000", 100}, {"001", -1000}}},
        {"002 rounded", {{"525", "1"}}, {{"002", 5}}},  // 5.26...
        {"negative 504", {{"537", "0"}, {"504", "-19"}}, {{"005", 19}, {"003", 100}}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Workbook libro = libro_de({hoja_periodo("202301", caso.fuentes)});
        construir(libro);
        apply_derived_columns(libro);
        for (const auto& [codigo, valor] : caso.esperados) {
            EXPECT_EQ(celda(libro, 2, columna(codigo)), Cell::num(valor, estilo_derivado())) << codigo;
            EXPECT_EQ(celda(libro, 14, columna(codigo)).number, valor) << codigo;
        }
    }
}

TEST(DetalleDerived, ThreePeriodsBodyTotalsAndNote) {
    Workbook libro = libro_de({
        hoja_periodo("202301", {{"142", "150"}, {"538", "19"}, {"563", "200"}, {"537", "95"}, {"504", "19"}}),
        hoja_periodo("202302", {{"538", "100"}, {"000", "S/I"}}),  // a text in a derived column
        hoja_periodo("202303", {{"563", "300"}}),
    });
    construir(libro);
    // The totals row carries results (C15 is 150): they must not count as a row of values.
    apply_derived_columns(libro);

    const std::map<std::string, std::vector<double>> por_fila{{"000", {250, 526, 0}}, {"001", {50, 526, -300}},
                                                              {"002", {0, 0, 0}},     {"005", {76, 0, 0}},
                                                              {"003", {400, 0, 0}},   {"004", {400, 0, 0}}};
    Style total = estilo_derivado();
    total.bold = true;
    total.top = wb::Border::medium;
    for (const auto& [codigo, valores] : por_fila) {
        SCOPED_TRACE(codigo);
        const int col = columna(codigo);
        double suma = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(celda(libro, 2 + i, col), Cell::num(valores[static_cast<std::size_t>(i)], estilo_derivado()));
            suma += valores[static_cast<std::size_t>(i)];
        }
        for (int fila = 5; fila < 14; ++fila) EXPECT_EQ(celda(libro, fila, col), Cell::num(0, estilo_derivado()));
        EXPECT_EQ(celda(libro, 14, col), Cell::num(suma, total));
    }
    // Other columns keep what the Detalle step wrote.
    Style total_formula = estilo_numero();
    total_formula.bold = true;
    total_formula.top = wb::Border::medium;
    EXPECT_EQ(celda(libro, 14, 2), Cell::formula("SUM(C3:C5)", 150.0, total_formula));
    EXPECT_FALSE(celda(libro, 5, 1).present());
    EXPECT_FALSE(celda(libro, 15, 0).present());
    Style centrado;
    centrado.halign = wb::HAlign::center;
    EXPECT_EQ(celda(libro, 16, 0), Cell::str(kNota, centrado));
    for (int col = 1; col <= 22; ++col) EXPECT_FALSE(celda(libro, 16, col).present()) << col;
    EXPECT_EQ(libro.find("Detalle")->merges, (std::vector<wb::Range>{{0, 0, 1, 0}, {16, 0, 16, 22}}));
}

// ---- Failures ----

TEST(DetalleFailures, RefusedWorkbooksStayAsTheyWere) {
    struct Caso {
        std::string nombre;
        Workbook libro;
        std::string mensaje;
    };
    const std::vector<Caso> casos{
        {"not a period", libro_de({hoja_periodo("202301", {}), hoja_periodo("Resumen", {})}),
         "La hoja «Resumen» no tiene un período válido (año y mes, como 202301)"},
        {"month 13", libro_de({hoja_periodo("202313", {})}),
         "La hoja «202313» no tiene un período válido (año y mes, como 202301)"},
        {"Detalle present", libro_de({hoja_periodo("Detalle", {}), hoja_periodo("202301", {})}), "Detalle"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TempDir dir;
        const fs::path ruta = dir / "Kestrova.xlsx";
        wb::save(caso.libro, ruta);
        const std::string antes = file_bytes(ruta);

        Workbook libro = caso.libro;
        try {
            build_detalle(libro);
            ADD_FAILURE() << "no error";
        } catch (const wb::WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(caso.mensaje), std::string::npos) << e.what();
        }
        EXPECT_EQ(libro, caso.libro);
        try {
            generar_hoja_detalle(ruta.string());
            ADD_FAILURE() << "no error";
        } catch (const std::exception&) {}
        EXPECT_EQ(file_bytes(ruta), antes);
    }
}

TEST(DetalleFailures, DerivedColumnsNeedADetalleSheet) {
    TempDir dir;
    const fs::path ruta = dir / "Kestrova.xlsx";
    wb::save(libro_de({hoja_periodo("202301", {})}), ruta);  // no Detalle sheet
    const std::string antes = file_bytes(ruta);
    EXPECT_THROW(actualizar_calculos_detalle(ruta.string()), wb::WorkbookError);
    EXPECT_THROW(actualizar_calculos_detalle((dir / "missing.xlsx").string()), std::exception);
    EXPECT_EQ(file_bytes(ruta), antes);
}

// ---- Month names ----

// Spanish on every machine, whatever locales it has and whatever the
// process's locale is.
TEST(DetallePeriods, SpanishMonthNames) {
    const std::vector<std::string> meses{"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                         "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    const std::string antes = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(nombre_periodo({2022, m}), meses[static_cast<std::size_t>(m - 1)] + " 2022");
    EXPECT_EQ(nombre_periodo({999, 5}), "mayo 999");
    std::setlocale(LC_ALL, antes.c_str());
}

// ---- Files ----

TEST(DetalleFiles, WholeStepsOnPeriodSheetsFromTheWriter) {
    TempDir dir;
    const std::string ruta = (dir / "Kestrova.xlsx").string();
    const auto filas = [](const std::string& periodo, const std::string& v538) {
        RowList rows{CodeRow::identity("Folio", "1"), CodeRow::identity("RUT", "1-9"),
                     CodeRow::identity("Periodo", periodo)};
        rows.push_back(CodeRow::table("538", "Débito", v538));
        rows.push_back(CodeRow::table("020", "Exportaciones", "1.000"));
        rows.push_back(CodeRow::table("142", "Exentas", "=1+1"));  // text from a PDF, never a formula
        return rows;
    };
    export_to_excel(filas("202302", "38"), ruta, "202302");
    export_to_excel(filas("202301", "19"), ruta, "202301");

    // Under a decimal-comma locale numbers are still read and written the one fixed way.
    const std::string numerico = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "es_ES.UTF-8");
    generar_hoja_detalle(ruta);
    actualizar_calculos_detalle(ruta);
    std::setlocale(LC_NUMERIC, numerico.c_str());

    const Workbook libro = wb::load(ruta);
    ASSERT_EQ(libro.sheets.size(), 3u);
    EXPECT_EQ(libro.sheets[0].name, "Detalle");
    EXPECT_EQ(libro.sheets[1].name, "202302");
    EXPECT_EQ(libro.active, 0);
    EXPECT_EQ(celda(libro, 2, columna("538")), Cell::num(19, estilo_numero()));
    EXPECT_EQ(celda(libro, 3, columna("538")), Cell::num(38, estilo_numero()));
    EXPECT_EQ(celda(libro, 2, columna("000")).number, 1100);
    EXPECT_EQ(celda(libro, 3, columna("000")).number, 1200);
    EXPECT_EQ(celda(libro, 14, columna("000")).number, 2300);
    EXPECT_EQ(celda(libro, 2, columna("142")), Cell::str("=1+1", estilo_texto()));
    const Cell& total_b = celda(libro, 14, 1);
    EXPECT_EQ(total_b.kind, Cell::Kind::formula);
    EXPECT_EQ(total_b.text, "SUM(B3:B4)");
    EXPECT_TRUE(total_b.has_cached);
    EXPECT_EQ(total_b.number, 2000);
}

// The two ways to the summary: the steps on a workbook on disk, and the
// summary built from the period sheets in memory and written with one save.
// Both write the same workbook.
enum class Camino { archivo, memoria };

Workbook detalle_por(Camino camino, const std::vector<Sheet>& periodos) {
    TempDir dir;
    const std::string ruta = (dir / "Kestrova.xlsx").string();
    wb::save(libro_de(periodos), ruta);
    if (camino == Camino::archivo) {
        generar_hoja_detalle(ruta);
        actualizar_calculos_detalle(ruta);
    } else {
        std::vector<RegistroPeriodo> registros;
        for (const Sheet& hoja : periodos) registros.push_back(leer_hoja_periodo(hoja));
        escribir_detalle(registros, ruta);
    }
    return wb::load(ruta);
}

// Each sample workbook: its own period sheets, both ways, give its Detalle sheet.
TEST(DetalleFiles, SampleWorkbooks) {
    int casos = 0;
    for (const auto& entrada : fs::directory_iterator(dalmiro::testing::fixtures_dir() / "expected")) {
        if (entrada.path().extension() != ".xlsx") continue;
        ++casos;
        const Workbook esperado = wb::load(entrada.path());
        std::vector<Sheet> periodos;
        for (const Sheet& hoja : esperado.sheets)
            if (hoja.name != "Detalle") periodos.push_back(hoja);
        for (Camino camino : {Camino::archivo, Camino::memoria}) {
            SCOPED_TRACE(entrada.path().filename().string() +
                         (camino == Camino::archivo ? " from the file" : " from memory"));
            const auto diferencias = dalmiro::testing::diff_workbooks(esperado, detalle_por(camino, periodos),
                                                                      {.ignore_cached_results = true});
            EXPECT_TRUE(diferencias.empty()) << ::testing::PrintToString(diferencias);
        }
    }
    EXPECT_GE(casos, 5);
}

// Period sets the samples do not have: more than a year, a fiscal year from
// October to September listed out of order, texts and repeated codes.
TEST(DetalleFiles, FromMemoryAsFromTheFile) {
    std::vector<Sheet> fiscal;
    for (const std::string p : {"202303", "202210", "202309", "202212", "202301", "202211", "202306"})
        fiscal.push_back(hoja_periodo(
            p,
            mas(identidad(p), {{"538", "1.900"}, {"504", "S/I"}, {"537", "-950"}, {"538", "7"}, {"563", "10.000,5"}})));
    struct Caso {
        std::string nombre;
        std::vector<Sheet> periodos;
    };
    const Caso casos[] = {
        {"three periods", libro_de_periodos(3).sheets},
        {"twelve periods", libro_de_periodos(12).sheets},
        {"fourteen periods", libro_de_periodos(14).sheets},
        {"a fiscal year out of order", fiscal},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Workbook de_archivo = detalle_por(Camino::archivo, caso.periodos);
        const Workbook de_memoria = detalle_por(Camino::memoria, caso.periodos);
        EXPECT_EQ(de_memoria, de_archivo);
    }
    // Calendar order: October 2022 first, September 2023 last.
    const Workbook libro = detalle_por(Camino::memoria, fiscal);
    EXPECT_EQ(celda(libro, 2, 0).text, "octubre 2022");
    EXPECT_EQ(celda(libro, 8, 0).text, "septiembre 2023");
}

}  // namespace
