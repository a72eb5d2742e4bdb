#pragma once
// Helpers shared by the workbook tests: the temporary folders and file bytes
// of support/files.hpp, and a header cell's style.

#include "support/files.hpp"
#include "support/workbook_printer.hpp"
#include "workbook/model.hpp"

namespace dalmiro::testing {

// Bold, framed and centred, as the header cells of a period sheet are.
inline workbook::Style header_style() {
    workbook::Style s;
    s.bold = true;
    s.top = s.right = s.bottom = s.left = workbook::Border::thin;
    s.halign = workbook::HAlign::center;
    s.valign = workbook::VAlign::top;
    return s;
}

}  // namespace dalmiro::testing
