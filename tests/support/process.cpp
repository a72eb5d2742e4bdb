#include "process.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include "text/utf8_path.hpp"

#include <stdio.h>  // _wpopen, _pclose
#else
#include <sys/wait.h>
#endif

namespace dalmiro::testing {

#ifdef _WIN32
// One argument as the C runtime's command-line parser reads it back: quoted,
// with quotes and the backslashes before them escaped.
std::string shell_quote(const std::string& s) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : s) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}
#else
std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
#endif

ProcessResult run_program(const std::string& program, const std::vector<std::string>& args, bool merge_stderr,
                          const std::string& env_prefix) {
    std::string command = env_prefix + shell_quote(program);
    for (const std::string& a : args) command += ' ' + shell_quote(a);
#ifdef _WIN32
    if (!env_prefix.empty()) throw std::runtime_error("an environment prefix is POSIX shell syntax: " + env_prefix);
    // cmd.exe /c drops the first and the last quote of the line: one more
    // pair. The UTF-16 command line keeps non-ASCII names.
    command = "\"" + command + (merge_stderr ? " 2>&1" : " 2>NUL") + "\"";
    FILE* pipe = ::_wpopen(text::path_from_utf8(command).c_str(), L"rb");
#else
    command += merge_stderr ? " 2>&1" : " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
#endif
    if (!pipe) throw std::runtime_error("popen failed: " + command);
    ProcessResult result;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
#ifdef _WIN32
    result.exit_status = ::_pclose(pipe);  // the program's exit code
#else
    const int status = pclose(pipe);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    return result;
}

}  // namespace dalmiro::testing
