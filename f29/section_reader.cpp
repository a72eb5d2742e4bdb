// Placeholder until the table reader lands.
#include "convierte_pdf.hpp"
namespace dalmiro {
RowList extract_right_section_data(const std::string&) { return {}; }
RowList extract_left_section_data(const std::string&) { return {}; }
}  // namespace dalmiro
