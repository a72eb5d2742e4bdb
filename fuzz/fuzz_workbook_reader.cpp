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
    std::optional<dalmiro::wb::Workbook> book;
    try {
        book = dalmiro::wb::load(input.path());
    } catch (const std::exception&) {
        return 0;
    }
    try {
        dalmiro::wb::save(*book, saved.path());
        dalmiro::wb::load(saved.path());
    } catch (const std::exception&) {}
    return 0;
}
