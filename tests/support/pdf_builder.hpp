#pragma once
// Builds small PDFs for tests and examples with MuPDF's own writer.
// Coordinates are MuPDF page space: x from the left edge, y from the TOP edge,
// in points (the builder converts to PDF user space itself).
//
// Every page's resources name the five standard fonts, so raw operators may use
// them too: /F1 Helvetica, /F2 Helvetica-Bold, /F3 Courier, /F4 Times-Roman,
// /F5 ZapfDingbats (all with WinAnsi encoding).

#include "files.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dalmiro::testing {

enum class Font { Helvetica, HelveticaBold, Courier, TimesRoman, ZapfDingbats };

class PdfBuilder {
public:
    // Starts a new page (every drawing call goes to the last page started; a
    // drawing call before any page() starts a default US Letter page).
    PdfBuilder& page(double width = 612, double height = 792, int rotate = 0);
    // Text whose origin (left end of the baseline) is at (x, baseline_y).
    // UTF-8 in; characters are encoded in WinAnsi (ó, é, ñ, ... work).
    PdfBuilder& text(double x, double baseline_y, std::string_view utf8, double size = 10, Font font = Font::Helvetica);
    // Text whose baseline ENDS at x_right (widths of the standard fonts).
    PdfBuilder& text_right(double x_right, double baseline_y, std::string_view utf8, double size = 10,
                           Font font = Font::Helvetica);
    // A stroked segment (`m l S`).
    PdfBuilder& line(double x0, double y0, double x1, double y1, double width = 0.5);
    // A rectangle from (x0, top) to (x1, bottom), stroked (`re S`) or filled (`re f`).
    PdfBuilder& rect(double x0, double top, double x1, double bottom, bool filled = false);
    // Ruled grid: vertical rules at every x of xs from ys.front() to ys.back(),
    // horizontal rules at every y of ys from xs.front() to xs.back().
    PdfBuilder& grid(const std::vector<double>& xs, const std::vector<double>& ys, double width = 0.5);
    // Raw PDF content operators appended to the page (PDF user space, y up).
    PdfBuilder& raw(std::string_view operators);
    // A coloured tiling pattern /name in the page's resources, for
    // `/Pattern cs /name scn` or `/Pattern CS /name SCN`: a step × step cell
    // drawn by `cell_operators` (cell space, y up), repeated every step points.
    PdfBuilder& tiling_pattern(std::string_view name, double step, std::string_view cell_operators);
    // A grey axial shading in the page's resources: a shading pattern /name
    // (`/Pattern cs /name scn`), or a shading /name for the `sh` operator.
    enum class ShadingUse { pattern, sh_operator };
    PdfBuilder& shading(std::string_view name, ShadingUse use = ShadingUse::pattern);
    // A font /name in the page's resources, for raw() text: `dictionary` is
    // its font dictionary in PDF syntax, with no indirect objects.
    PdfBuilder& font(std::string_view name, std::string_view dictionary);
    // A page holding only a white image (no text layer).
    PdfBuilder& image_page(double width = 612, double height = 792);

    // Height of the page being drawn (to convert top-down y for raw()).
    double current_height() { return current().height; }

    enum class Protection { none, user_password, owner_password_only };
    // Writes the document (zero pages when page() was never called). With
    // user_password the passwords are "user" and "owner"; owner_password_only
    // has an empty user password and the owner password "owner".
    void save(const std::filesystem::path& path, Protection protection = Protection::none) const;

    // An object of a page's resources: /category << /name object >>.
    struct Resource {
        std::string category;  // "Pattern" or "Shading"
        std::string name;
        std::string object;  // a dictionary in PDF syntax
        std::string stream;  // its stream data; empty for a plain dictionary
    };

private:
    struct Page {
        double width = 612, height = 792;
        int rotate = 0;
        bool image_only = false;
        std::string content;  // PDF operators
        std::vector<Resource> resources;
    };
    std::vector<Page> pages_;
    Page& current();
};

// Writes page `page` (counted from 1) of the PDF `from` alone into `to`, as
// one would split a document with a PDF tool.
void save_page_alone(const std::filesystem::path& from, int page, const std::filesystem::path& to);

// A PDF string literal "(...)" holding the WinAnsi bytes of a UTF-8 text, with
// ( ) \ escaped and bytes outside printable ASCII as octal escapes. Characters
// WinAnsi lacks become '?'.
std::string pdf_literal(std::string_view utf8);

// A number for a content stream: at most 4 decimals, no exponent.
std::string pdf_number(double value);

// Width in points of a text in one of the standard fonts.
double text_width(std::string_view utf8, double size = 10, Font font = Font::Helvetica);

}  // namespace dalmiro::testing
