// Workbook loading from arbitrary bytes, then a round trip of whatever loaded:
// saved to a second file and loaded again. Exceptions are fine answers;
// crashes, hangs and leaks are not.
#include "fuzz_support.hpp"
#include "workbook/model.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const dalmiro::fuzz::InputFile input("workbook", ".xlsx");
    static const dalmiro::fuzz::InputFile saved("workbook-saved", ".xlsx");
    input.write(data, size);
    std::optional<dalmiro::workbook::Workbook> book;
    try {
        book = dalmiro::workbook::load(input.path());
    } catch (const std::exception&) {
        return 0;
    }
    try {
        dalmiro::workbook::save(*book, saved.path());
        dalmiro::workbook::load(saved.path());
    } catch (const std::exception&) {}
    return 0;
}
