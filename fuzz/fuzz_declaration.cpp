// The readings of a PDF from arbitrary bytes: the run's reading of one
// declaration, and the whole document's (every declaration, a Carpeta's
// months, its pages on two threads). Failures land in the result (or come as
// a std::exception); anything else (crash, hang, leak, data race) is a
// finding.
#include "f29/declaration.hpp"
#include "fuzz_support.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const dalmiro::fuzz::InputFile input("declaration", ".pdf");
    input.write(data, size);
    try {
        dalmiro::f29::read_declaration(input.path().string());
        dalmiro::f29::read_document(input.path().string(), {.threads = 2});
    } catch (const std::exception&) {}
    return 0;
}
