#pragma once
// Who and when an F29 PDF declares, and how a failure to read it is told.

#include "f29/read_failure.hpp"

#include <string>

namespace dalmiro::f29 {

struct Identity {
    std::string folio;
    std::string rut;
    std::string periodo;
    bool operator==(const Identity&) const = default;
};

// The reason given when no stage finds all three fields.
inline constexpr const char* kNoIdentity = "No se detectan Folio/RUT/Periodo. El PDF podría ser una imagen escaneada.";

// "Fallo en <base name of path>: <reason>"
std::string failure_in(const std::string& path, const std::string& reason);

}  // namespace dalmiro::f29
