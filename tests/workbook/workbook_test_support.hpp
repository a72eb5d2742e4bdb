#pragma once
// Helpers shared by the workbook tests: the temporary folders and file bytes
// of support/files.hpp, and a header cell's style.

#include "support/files.hpp"
#include "support/workbook_printer.hpp"
#include "workbook/model.hpp"

namespace dalmiro::testing {

// Bold, framed and centred, as the header cells of a period sheet are.
inline wb::Style header_style() {
    wb::Style s;
    s.bold = true;
    s.top = s.right = s.bottom = s.left = wb::Border::thin;
    s.halign = wb::HAlign::center;
    s.valign = wb::VAlign::top;
    return s;
}

}  // namespace dalmiro::testing
