// Code tables of both page halves from arbitrary bytes: a PdfError or another
// std::exception is a fine answer, anything else (crash, hang, leak) is not.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "f29/convierte_pdf.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const dalmiro::fuzz::InputFile input("tables", ".pdf");
    input.write(data, size);
    try {
        dalmiro::extract_right_section_data(input.path().string());
    } catch (const std::exception&) {
    }
    try {
        dalmiro::extract_left_section_data(input.path().string());
    } catch (const std::exception&) {
    }
    return 0;
}
