#pragma once
// Explorer's reveal on Windows, with the shell's own calls.

#include <string>

namespace dalmiro::window {

// Opens the folder holding `absolute_path` in Explorer with the file selected:
// SHOpenFolderAndSelectItems first, then Explorer's own "/select," command line
// when the shell cannot do it. Says whether either was started.
bool select_in_windows_explorer(const std::string& absolute_path);

}  // namespace dalmiro::window
