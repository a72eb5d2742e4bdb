// One reading of a declaration from arbitrary bytes, as the run reads each
// PDF: failures land in the result (or come as a std::exception); anything
// else (crash, hang, leak) is a finding.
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
    } catch (const std::exception&) {}
    return 0;
}
