// Folio, RUT and period from arbitrary bytes: a PdfError or another
// std::exception is a fine answer, anything else (crash, hang, leak) is not.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "f29/convierte_pdf.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const dalmiro::fuzz::InputFile input("identification", ".pdf");
    input.write(data, size);
    try {
        dalmiro::extraer_datos_especificos(input.path().string());
    } catch (const std::exception&) {
    }
    return 0;
}
