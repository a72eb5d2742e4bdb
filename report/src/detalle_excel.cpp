// The Detalle sheet: one row per period sheet with the 22 summary codes, a
// totals row, and the six derived columns computed at the 19 % VAT rate.
#include "report/detalle_excel.hpp"

#include "text/utf8_path.hpp"

#include "text/white_space.hpp"
#include "workbook/xlsx_append.hpp"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <variant>
#include <vector>

namespace dalmiro {

namespace {

constexpr std::array<CodigoEtiqueta, 22> kCatalogo{{
    {"020", "Exportaciones"},     {"142", "Ventas Exentas"},     {"538", "Total IVA DF"},
    {"000", "Total Ventas"},      {"563", "Base Imponible"},     {"001", "Diferencia 563"},
    {"062", "PPM Determinado"},   {"066", "PPM Renta Presunta"}, {"005", "IVA CF del Mes"},
    {"504", "Remanente CF"},      {"537", "Total IVA CF"},       {"003", "Compras Netas"},
    {"562", "Compras Exentas"},   {"004", "Total Compras"},      {"593", "Dev. IVA CF"},
    {"525", "IVA Act. Fijos"},    {"002", "Neto Act.Fijos"},     {"048", "Ret. I.Unico"},
    {"049", "Ret. 3% Rta 42 1"},  {"155", "Ret. 3% Rta 42 2"},   {"151", "Ret. 2da. Cat."},
    {"547", "Total Determinado"},
}};

constexpr std::array<std::string_view, 22> codigos_del_catalogo() {
    std::array<std::string_view, 22> codigos{};
    for (std::size_t i = 0; i < kCatalogo.size(); ++i) codigos[i] = kCatalogo[i].codigo;
    return codigos;
}

constexpr std::string_view kHojaDetalle = "Detalle";
constexpr std::string_view kPeriodo = "Periodo";
constexpr std::string_view kEtiquetaTotal = "TOTAL...";
constexpr std::string_view kNota =
    "Las columnas '000', '001', '002', '003', '004', '005' en amarillo no están en el F29, "
    "sino que son calculadas para un mayor análisis.";
constexpr std::array<std::string_view, 12> kMeses{"enero",      "febrero", "marzo",     "abril",
                                                  "mayo",       "junio",   "julio",     "agosto",
                                                  "septiembre", "octubre", "noviembre", "diciembre"};
constexpr std::string_view kYaTieneDetalle = "El libro ya tiene una hoja llamada «Detalle»; no se agrega otra";

constexpr const char* kFormatoMiles = "#,##0";
constexpr const char* kFormatoTexto = "@";
constexpr std::uint32_t kAmarillo = 0xFFFF00;
constexpr double kAnchoColumna = 14;
constexpr double kTasaIva = 0.19;

// Sheet rows are 0-based here: row index 2 is the sheet's row 3.
constexpr int kFilaCodigos = 0;
constexpr int kFilaEtiquetas = 1;
constexpr int kPrimeraFilaPeriodo = 2;
constexpr int kFilasCuerpo = 12;  // one tax year
constexpr int kColumnaPeriodo = 0;
constexpr int kUltimaColumna = static_cast<int>(kCatalogo.size());  // W

int columna_de(std::size_t posicion_catalogo) { return static_cast<int>(posicion_catalogo) + 1; }

// "020" is looked up as 20.
constexpr double valor_numerico(std::string_view codigo) {
    double v = 0;
    for (char c : codigo) v = v * 10 + (c - '0');
    return v;
}

std::size_t posicion(std::string_view codigo) {
    for (std::size_t i = 0; i < kCatalogo.size(); ++i)
        if (kCatalogo[i].codigo == codigo) return i;
    throw std::logic_error("código fuera del catálogo");
}

// The totals row: row 15 for a tax year or less, right after the last period otherwise,
// so that no sum ever covers its own cell.
int fila_totales_para(int periodos) { return kPrimeraFilaPeriodo + std::max(kFilasCuerpo, periodos); }

std::string fila_excel(int fila) { return std::to_string(fila + 1); }

// ---- Collecting the period sheets ----

std::optional<int> columna_con_titulo(const wb::Sheet& hoja, std::string_view titulo) {
    for (int c = 0; c < hoja.col_count(0); ++c) {
        const wb::Cell* celda = hoja.find(0, c);
        if (celda && celda->kind == wb::Cell::Kind::text && celda->text == titulo) return c;
    }
    return std::nullopt;
}

Valor valor_de(const wb::Cell* celda) {
    if (!celda) return {};
    switch (celda->kind) {
        case wb::Cell::Kind::number: return celda->number;
        case wb::Cell::Kind::text:
            if (celda->text.empty()) return {};
            return celda->text;
        case wb::Cell::Kind::formula:
            if (celda->has_cached) return celda->number;
            return {};
        case wb::Cell::Kind::empty: break;
    }
    return {};
}

// The Valor of the first row whose Código is a number equal to `buscado`.
// A Código held as text never matches, whatever it reads.
Valor primer_valor(const wb::Sheet& hoja, int col_codigo, int col_valor, double buscado) {
    for (int fila = 1; fila < hoja.row_count(); ++fila) {
        const wb::Cell* codigo = hoja.find(fila, col_codigo);
        if (codigo && codigo->kind == wb::Cell::Kind::number && codigo->number == buscado)
            return valor_de(hoja.find(fila, col_valor));
    }
    return {};
}

}  // namespace

RegistroPeriodo leer_hoja_periodo(const wb::Sheet& hoja) {
    const auto col_codigo = columna_con_titulo(hoja, "Código");
    const auto col_valor = columna_con_titulo(hoja, "Valor");
    if (!col_codigo || !col_valor)
        throw wb::WorkbookError("La hoja «" + hoja.name + "» no tiene las columnas Código y Valor");
    RegistroPeriodo registro{hoja.name, {}, {}};
    for (std::size_t i = 0; i < kCatalogo.size(); ++i)
        registro.valores[i] = primer_valor(hoja, *col_codigo, *col_valor, valor_numerico(kCatalogo[i].codigo));
    return registro;
}

namespace {

std::vector<RegistroPeriodo> recoger_periodos(const wb::Workbook& libro) {
    std::vector<RegistroPeriodo> registros;
    for (const wb::Sheet& hoja : libro.sheets)
        if (hoja.name != kHojaDetalle) registros.push_back(leer_hoja_periodo(hoja));
    return registros;
}

// Every name must read as a period before anything is written.
void ordenar_por_periodo(std::vector<RegistroPeriodo>& registros) {
    for (RegistroPeriodo& r : registros) {
        const auto periodo = parse_periodo(r.hoja);
        if (!periodo)
            throw wb::WorkbookError("La hoja «" + r.hoja + "» no tiene un período válido (año y mes, como 202301)");
        r.periodo = *periodo;
    }
    std::stable_sort(registros.begin(), registros.end(), [](const RegistroPeriodo& a, const RegistroPeriodo& b) {
        return std::pair(a.periodo.anio, a.periodo.mes) < std::pair(b.periodo.anio, b.periodo.mes);
    });
}

// ---- Writing the sheet ----

wb::Style estilo_numero() {
    wb::Style s;
    s.num_format = kFormatoMiles;
    s.halign = wb::HAlign::right;
    return s;
}

wb::Style estilo_texto() {
    wb::Style s;
    s.num_format = kFormatoTexto;
    return s;
}

void escribir_encabezados(wb::Sheet& hoja) {
    // The merged "Periodo" cell keeps a thin line on its right and bottom edges,
    // continuing the frame of the label row.
    wb::Style periodo;
    periodo.right = wb::Border::thin;
    periodo.bottom = wb::Border::thin;
    hoja.set(kFilaCodigos, kColumnaPeriodo, wb::Cell::str(std::string(kPeriodo), periodo));
    hoja.set(kFilaEtiquetas, kColumnaPeriodo, wb::Cell{.style = periodo});

    wb::Style codigo;
    codigo.halign = wb::HAlign::center;
    codigo.valign = wb::VAlign::center;
    wb::Style etiqueta = codigo;
    etiqueta.bold = true;
    etiqueta.top = etiqueta.right = etiqueta.bottom = etiqueta.left = wb::Border::thin;

    for (std::size_t i = 0; i < kCatalogo.size(); ++i) {
        hoja.set(kFilaCodigos, columna_de(i), wb::Cell::str(std::string(kCatalogo[i].codigo), codigo));
        hoja.set(kFilaEtiquetas, columna_de(i), wb::Cell::str(std::string(kCatalogo[i].etiqueta), etiqueta));
    }
    hoja.merges.push_back({kFilaCodigos, kColumnaPeriodo, kFilaEtiquetas, kColumnaPeriodo});
}

// A found value as it goes into a period row: a whole number when it reads as one,
// otherwise the text (or nothing) under the text format.
wb::Cell celda_limpia(const Valor& valor) {
    std::optional<double> numero;
    if (const double* n = std::get_if<double>(&valor)) {
        if (std::isfinite(*n)) numero = redondear_mitad_par(*n) + 0.0;
    } else if (const std::string* t = std::get_if<std::string>(&valor)) {
        numero = limpiar_monto(*t);
    }
    if (numero) return wb::Cell::num(*numero, estilo_numero());
    if (const std::string* t = std::get_if<std::string>(&valor)) return wb::Cell::str(*t, estilo_texto());
    return wb::Cell{.style = estilo_texto()};
}

void escribir_periodos(wb::Sheet& hoja, const std::vector<RegistroPeriodo>& registros) {
    int fila = kPrimeraFilaPeriodo;
    for (const RegistroPeriodo& r : registros) {
        hoja.set(fila, kColumnaPeriodo, wb::Cell::str(nombre_periodo(r.periodo)));
        for (std::size_t i = 0; i < kCatalogo.size(); ++i) hoja.set(fila, columna_de(i), celda_limpia(r.valores[i]));
        ++fila;
    }
}

// What a spreadsheet shows for SUM over the period rows: numbers count, texts do not.
double suma_columna(const wb::Sheet& hoja, int columna, int primera, int ultima) {
    double suma = 0;
    for (int fila = primera; fila <= ultima; ++fila) {
        const wb::Cell* c = hoja.find(fila, columna);
        if (c && c->kind == wb::Cell::Kind::number) suma += c->number;
    }
    return suma;
}

void escribir_totales(wb::Sheet& hoja, int periodos) {
    const int fila = fila_totales_para(periodos);
    const int ultima_periodo = kPrimeraFilaPeriodo + periodos - 1;

    wb::Style etiqueta;
    etiqueta.bold = true;
    etiqueta.top = wb::Border::medium;
    hoja.set(fila, kColumnaPeriodo, wb::Cell::str(std::string(kEtiquetaTotal), etiqueta));

    wb::Style total = estilo_numero();
    total.bold = true;
    total.top = wb::Border::medium;
    for (int col = 1; col <= kUltimaColumna; ++col) {
        const std::string letra = wb::column_name(col);
        const std::string formula =
            "SUM(" + letra + fila_excel(kPrimeraFilaPeriodo) + ":" + letra + fila_excel(ultima_periodo) + ")";
        const double resultado = suma_columna(hoja, col, kPrimeraFilaPeriodo, ultima_periodo);
        hoja.set(fila, col, wb::Cell::formula(formula, resultado, total));
    }
}

void terminar_hoja(wb::Sheet& hoja) {
    for (int col = kColumnaPeriodo; col <= kUltimaColumna; ++col) hoja.col_widths[col] = kAnchoColumna;
    hoja.freeze = wb::CellRef{kPrimeraFilaPeriodo, 0};
}

// ---- Derived columns ----

// The values the derived columns are computed from; anything but a number counts as 0.
struct Fuentes {
    double v020 = 0, v142 = 0, v538 = 0, v563 = 0, v537 = 0, v504 = 0, v562 = 0, v525 = 0;
};

struct Derivados {
    double v000 = 0, v001 = 0, v002 = 0, v003 = 0, v004 = 0, v005 = 0;
};

// In this order, each value rounded as soon as it is computed; later lines use the
// rounded earlier ones.
Derivados calcular_derivados(const Fuentes& f) {
    Derivados d;
    d.v000 = redondear_mitad_par((f.v020 + f.v142) + f.v538 / kTasaIva);
    d.v001 = redondear_mitad_par(d.v000 - f.v563);
    d.v002 = redondear_mitad_par(f.v525 / kTasaIva);
    d.v005 = redondear_mitad_par(f.v537 - f.v504);
    d.v003 = redondear_mitad_par((f.v537 - f.v504) / kTasaIva);
    d.v004 = redondear_mitad_par(d.v003 + f.v562);
    return d;
}

// Written in this order: code and the member holding its value.
constexpr std::array<std::pair<std::string_view, double Derivados::*>, 6> kDerivados{{
    {"000", &Derivados::v000},
    {"001", &Derivados::v001},
    {"002", &Derivados::v002},
    {"003", &Derivados::v003},
    {"004", &Derivados::v004},
    {"005", &Derivados::v005},
}};

double fuente(const wb::Sheet& hoja, int fila, std::string_view codigo) {
    const wb::Cell* c = hoja.find(fila, columna_de(posicion(codigo)));
    return c && c->kind == wb::Cell::Kind::number ? c->number : 0.0;
}

bool tiene_valor(const wb::Cell& c) {
    return c.kind == wb::Cell::Kind::number || (c.kind == wb::Cell::Kind::text && !c.text.empty());
}

// Rows from the first period row down to the last row holding a value. Formula
// cells are read as empty, even when the file carries their results.
int ultima_fila_con_valor(const wb::Sheet& hoja) {
    for (int fila = hoja.row_count() - 1; fila >= kPrimeraFilaPeriodo; --fila)
        for (const wb::Cell& c : hoja.rows()[static_cast<std::size_t>(fila)])
            if (tiene_valor(c)) return fila;
    return kPrimeraFilaPeriodo - 1;
}

// Rows kPrimeraFilaPeriodo to `ultima`, each from its own source cells.
std::vector<Derivados> calcular_filas(const wb::Sheet& hoja, int ultima) {
    std::vector<Derivados> filas;
    for (int fila = kPrimeraFilaPeriodo; fila <= ultima; ++fila) {
        Fuentes f;
        f.v020 = fuente(hoja, fila, "020");
        f.v142 = fuente(hoja, fila, "142");
        f.v538 = fuente(hoja, fila, "538");
        f.v563 = fuente(hoja, fila, "563");
        f.v537 = fuente(hoja, fila, "537");
        f.v504 = fuente(hoja, fila, "504");
        f.v562 = fuente(hoja, fila, "562");
        f.v525 = fuente(hoja, fila, "525");
        filas.push_back(calcular_derivados(f));
    }
    return filas;
}

// Column of each code text in row 1.
int columna_del_codigo(const wb::Sheet& hoja, std::string_view codigo) {
    for (int col = 0; col < hoja.col_count(kFilaCodigos); ++col) {
        const wb::Cell* c = hoja.find(kFilaCodigos, col);
        if (c && c->kind == wb::Cell::Kind::text && c->text == codigo) return col;
    }
    throw wb::WorkbookError("La hoja «Detalle» no tiene la columna «" + std::string(codigo) + "»");
}

int buscar_fila_totales(const wb::Sheet& hoja) {
    for (int fila = kPrimeraFilaPeriodo; fila < hoja.row_count(); ++fila) {
        const wb::Cell* c = hoja.find(fila, kColumnaPeriodo);
        if (c && c->kind == wb::Cell::Kind::text && c->text == kEtiquetaTotal) return fila;
    }
    throw wb::WorkbookError("La hoja «Detalle» no tiene la fila «TOTAL...»");
}

// Number, "#,##0", right aligned, yellow; font and border stay.
void escribir_derivado(wb::Cell& celda, double valor) {
    celda.kind = wb::Cell::Kind::number;
    celda.number = valor;
    celda.has_cached = false;
    celda.text.clear();
    celda.style.num_format = kFormatoMiles;
    celda.style.halign = wb::HAlign::right;
    celda.style.valign = wb::VAlign::bottom;
    celda.style.fill = kAmarillo;
}

void escribir_nota(wb::Sheet& hoja, int fila) {
    const wb::Range rango{fila, kColumnaPeriodo, fila, kUltimaColumna};
    // Cells covered by the merge keep neither value nor style.
    for (int col = kColumnaPeriodo + 1; col <= kUltimaColumna; ++col)
        if (hoja.find(fila, col)) hoja.set(fila, col, wb::Cell{});
    wb::Cell& nota = hoja.at(fila, kColumnaPeriodo);
    nota.kind = wb::Cell::Kind::text;
    nota.text = std::string(kNota);
    nota.has_cached = false;
    nota.style.halign = wb::HAlign::center;
    nota.style.valign = wb::VAlign::bottom;
    if (std::find(hoja.merges.begin(), hoja.merges.end(), rango) == hoja.merges.end()) hoja.merges.push_back(rango);
}

// Where the derived columns go in a Detalle sheet.
struct Posiciones {
    std::array<int, kDerivados.size()> columnas{};  // of "000" ... "005", in kDerivados order
    int fila_totales = 0;
    int ultima_fila = 0;  // the last row whose derived values are written
};

// The columns and the totals row where this program places them.
Posiciones posiciones_propias(int periodos) {
    Posiciones p;
    for (std::size_t k = 0; k < kDerivados.size(); ++k) p.columnas[k] = columna_de(posicion(kDerivados[k].first));
    p.fila_totales = fila_totales_para(periodos);
    p.ultima_fila = p.fila_totales;
    return p;
}

// Derived values of every row down to the last, their totals and the note.
void escribir_derivados(wb::Sheet& hoja, const Posiciones& p) {
    const std::vector<Derivados> filas = calcular_filas(hoja, p.ultima_fila);
    for (std::size_t k = 0; k < kDerivados.size(); ++k) {
        const auto miembro = kDerivados[k].second;
        double total = 0;
        for (std::size_t i = 0; i < filas.size(); ++i) {
            escribir_derivado(hoja.at(kPrimeraFilaPeriodo + static_cast<int>(i), p.columnas[k]), filas[i].*miembro);
            total += filas[i].*miembro;
        }
        escribir_derivado(hoja.at(p.fila_totales, p.columnas[k]), total);
    }
    escribir_nota(hoja, p.fila_totales + 2);
}

// Headers, period rows, totals, widths and panes of the registros, in order.
wb::Sheet hoja_sin_derivados(const std::vector<RegistroPeriodo>& registros) {
    wb::Sheet hoja{std::string(kHojaDetalle)};
    escribir_encabezados(hoja);
    escribir_periodos(hoja, registros);
    escribir_totales(hoja, static_cast<int>(registros.size()));
    terminar_hoja(hoja);
    return hoja;
}

void rechazar_otro_detalle(const std::vector<std::string>& hojas) {
    if (std::find(hojas.begin(), hojas.end(), kHojaDetalle) != hojas.end())
        throw wb::WorkbookError(std::string(kYaTieneDetalle));
}

}  // namespace

const std::array<CodigoEtiqueta, 22> codigos_etiquetas = kCatalogo;
const std::array<std::string_view, 22> codigos_buscados = codigos_del_catalogo();

double redondear_mitad_par(double x) {
    const int modo = std::fegetround();
    if (modo == FE_TONEAREST) return std::nearbyint(x);
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(modo);
    return r;
}

namespace {

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. [digits]] | [sign] . digits, then an optional exponent.
// No "inf", "nan", underscores, hexadecimal or non-ASCII digits.
bool es_decimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digitos = 0;
    while (i < s.size() && es_digito(s[i])) ++i, ++digitos;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && es_digito(s[i])) ++i, ++digitos;
    }
    if (digitos == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && es_digito(s[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == s.size();
}

// True when a decimal text that does not fit a double is too small rather than too large.
bool es_subdesbordamiento(std::string_view s) {
    long long pos_punto = -1, primer_significativo = -1, indice = 0;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            pos_punto = indice;
            continue;
        }
        if (s[i] != '0' && primer_significativo < 0) primer_significativo = indice;
        ++indice;
    }
    if (primer_significativo < 0) return true;  // all zeros
    if (pos_punto < 0) pos_punto = indice;
    long long exponente = 0;
    if (i < s.size()) {
        std::string_view e = s.substr(i + 1);
        const bool negativo = !e.empty() && e[0] == '-';
        if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
        for (char c : e) exponente = std::min(exponente * 10 + (c - '0'), 1'000'000'000LL);
        if (negativo) exponente = -exponente;
    }
    return pos_punto - primer_significativo + exponente <= 0;
}

}  // namespace

std::optional<double> limpiar_monto(std::string_view texto) {
    std::string limpio;
    limpio.reserve(texto.size());
    for (char c : texto) {
        if (c == '.') continue;
        limpio.push_back(c == ',' ? '.' : c);
    }
    // PDF texts may carry no-break spaces around the amount.
    const std::string_view numero = text::strip_white_space_and_separators(limpio);
    if (!es_decimal(numero)) return std::nullopt;

    // from_chars reads the C format whatever the process locale is; it takes no '+'.
    std::string_view cuerpo = numero;
    if (cuerpo.front() == '+') cuerpo.remove_prefix(1);
    double valor = 0;
    const auto [fin, error] = std::from_chars(cuerpo.data(), cuerpo.data() + cuerpo.size(), valor);
    if (error == std::errc::result_out_of_range) {
        if (!es_subdesbordamiento(numero)) return std::nullopt;  // too large to be finite
        valor = 0;
    } else if (error != std::errc{} || fin != cuerpo.data() + cuerpo.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(valor)) return std::nullopt;
    return redondear_mitad_par(valor) + 0.0;  // + 0.0 turns -0 into 0
}

std::optional<Periodo> parse_periodo(std::string_view nombre) {
    if (nombre.size() != 5 && nombre.size() != 6) return std::nullopt;
    if (!std::all_of(nombre.begin(), nombre.end(), es_digito)) return std::nullopt;
    const auto numero = [](std::string_view d) {
        int v = 0;
        for (char c : d) v = v * 10 + (c - '0');
        return v;
    };
    const int anio = numero(nombre.substr(0, 4));
    const int mes = numero(nombre.substr(4));
    if (anio < 1 || mes < 1 || mes > 12) return std::nullopt;
    return Periodo{anio, mes};
}

std::string nombre_periodo(const Periodo& periodo) {
    return std::string(kMeses[static_cast<std::size_t>(periodo.mes - 1)]) + " " + std::to_string(periodo.anio);
}

wb::Sheet hoja_detalle(std::vector<RegistroPeriodo> registros) {
    ordenar_por_periodo(registros);
    wb::Sheet hoja = hoja_sin_derivados(registros);
    escribir_derivados(hoja, posiciones_propias(static_cast<int>(registros.size())));
    return hoja;
}

void escribir_detalle(const std::vector<RegistroPeriodo>& registros, const std::string& excel_path) {
    const std::filesystem::path ruta = path_from_utf8(excel_path);
    const wb::Sheet hoja = hoja_detalle(registros);
    // In front of the period sheets by copying them as stored; the whole
    // workbook is read and saved only when that way does not apply.
    if (wb::append_sheet(ruta, hoja, rechazar_otro_detalle, wb::SheetPlace::first_active)) return;
    wb::Workbook libro = wb::load(ruta);
    std::vector<std::string> hojas;
    for (const wb::Sheet& h : libro.sheets) hojas.push_back(h.name);
    rechazar_otro_detalle(hojas);
    libro.sheets.insert(libro.sheets.begin(), hoja);
    libro.active = 0;
    wb::save(libro, ruta);
}

void build_detalle(wb::Workbook& libro) {
    std::vector<RegistroPeriodo> registros = recoger_periodos(libro);
    ordenar_por_periodo(registros);
    if (libro.find(kHojaDetalle)) throw wb::WorkbookError(std::string(kYaTieneDetalle));
    libro.sheets.insert(libro.sheets.begin(), hoja_sin_derivados(registros));
    libro.active = 0;
}

void apply_derived_columns(wb::Workbook& libro) {
    wb::Sheet* encontrada = libro.find(kHojaDetalle);
    if (!encontrada) throw wb::WorkbookError("El libro no tiene una hoja «Detalle»");
    wb::Sheet& hoja = *encontrada;
    // A Detalle read from a file: its columns and totals row are found by
    // their texts, its rows run down to the last one holding a value.
    Posiciones p;
    for (std::size_t k = 0; k < kDerivados.size(); ++k) p.columnas[k] = columna_del_codigo(hoja, kDerivados[k].first);
    p.fila_totales = buscar_fila_totales(hoja);
    p.ultima_fila = ultima_fila_con_valor(hoja);
    escribir_derivados(hoja, p);
}

void generar_hoja_detalle(const std::string& excel_path) {
    const std::filesystem::path ruta = path_from_utf8(excel_path);
    wb::Workbook libro = wb::load(ruta);
    build_detalle(libro);
    wb::save(libro, ruta);
}

void actualizar_calculos_detalle(const std::string& excel_path) {
    const std::filesystem::path ruta = path_from_utf8(excel_path);
    wb::Workbook libro = wb::load(ruta);
    apply_derived_columns(libro);
    wb::save(libro, ruta);
}

}  // namespace dalmiro
