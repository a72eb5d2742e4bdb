/*
 * Joins a fixed Spanish prefix, the path's file name and the reason.
 */
#include "f29/identity.hpp"

#include "text/utf8_path.hpp"

namespace dalmiro::f29 {

std::string failure_in(const std::string& path, const std::string& reason) {
    return "Fallo en " + text::utf8_file_name(path) + ": " + reason;
}

}  // namespace dalmiro::f29
