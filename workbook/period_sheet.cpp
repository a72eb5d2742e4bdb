// Placeholder until the period sheets land.
#include "period_sheet.hpp"
namespace dalmiro {
CodeValue convert_code(const std::string& codigo) { return codigo; }
void export_to_excel(const RowList&, const std::string&, const std::string&) {}
}  // namespace dalmiro
