#pragma once
// The window's command line, read before any window exists: --folder (several
// times) and --run for scripted use, --help and --version. The usage is
// printed as dalmiro-cli prints its own.

#include <optional>
#include <string>
#include <vector>

namespace dalmiro::window {

struct WindowArguments {
    std::vector<std::string> folders;  // --folder, in the order given
    bool run = false;  // --run
    // Set when the program must end at once: --help, --version (0), or a
    // usage error (2), with what to print on each stream.
    std::optional<int> exit_status;
    std::string out, err;
};

// `args` without the program's name.
WindowArguments parse_window_arguments(const std::vector<std::string>& args);

}  // namespace dalmiro::window
