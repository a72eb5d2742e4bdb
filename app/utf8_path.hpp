#pragma once
// Paths travel through the window as UTF-8 text; these turn them into
// filesystem paths and back without going through the narrow code page.

#include <filesystem>
#include <string>

namespace dalmiro {

inline std::filesystem::path ruta_desde_utf8(const std::string& texto) {
    return std::filesystem::path(std::u8string(texto.begin(), texto.end()));
}

inline std::string utf8_desde_ruta(const std::filesystem::path& ruta) {
    const std::u8string u8 = ruta.u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace dalmiro
