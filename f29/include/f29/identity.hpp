#pragma once
// Who and when an F29 PDF declares.

#include <string>

namespace dalmiro::f29 {

struct Identity {
    std::string folio;
    std::string rut;
    std::string periodo;
    bool operator==(const Identity&) const = default;
};

}  // namespace dalmiro::f29
