#pragma once
// One page without text read by OCR, given back as the objects of a text
// page: the rulings found on its image as lines, and the characters of each
// cell placed inside it, so that find_tables and the section readers work on
// it as on any page. Only the tables the reader uses are read whole (the
// Código/Glosa/Valor tables, the identity box, the payment block, the
// declaration's type); of the others only what tells them apart.

#include "f29/scan_reading.hpp"
#include "identity_search.hpp"
#include "ocr_engine.hpp"
#include "page_objects.hpp"
#include "scan_image.hpp"

#include <optional>
#include <string>

namespace dalmiro::f29 {

class PageScanner {
public:
    // Finds the rulings and tables of `image` and reads their cells with
    // `engine`, which must outlive the scanner.
    PageScanner(PageImage image, OcrEngine& engine);

    const PageContent& content() const { return content_; }
    const PageScan& scan() const { return scan_; }

    // What the identity box's rows hold, each value beside its label
    // ("RUT" and the RUT, whatever its box number reads): empty fields when
    // no table of the page is the box.
    const IdentityFields& identity_box() const { return identity_box_; }
    // A table of the page is an identity box, read or not.
    bool shows_identity_box() const { return shows_identity_box_; }

    // The text of the characters lying in `area` (points), line by line.
    std::string text_in(const Box& area) const;
    // Reads the text of `area` that lies outside every table (free-standing
    // lines: an identity printed without a box, titles) and adds it to the
    // page's characters. Each area is read once.
    void read_free_text(const Box& area);

private:
    void read_tables();
    void set_engine_page();

    PageImage image_;
    OcrEngine& engine_;
    PageContent content_;
    PageScan scan_;
    std::vector<Box> table_areas_;
    IdentityFields identity_box_;
    bool shows_identity_box_ = false;
    std::vector<Box> free_text_read_;
};

}  // namespace dalmiro::f29
