#pragma once
// Runs a program for a test and captures what it prints.

#include <string>
#include <vector>

namespace dalmiro::testing {

struct ProcessResult {
    int exit_status = -1;
    std::string output;  // standard output, then standard error when merged
};

// Runs `program` with `args` (no shell involved in quoting: each argument is
// quoted for /bin/sh here, or for cmd.exe and the C runtime on Windows, where
// `env_prefix` must stay empty). `merge_stderr` sends standard error to the
// same pipe.
ProcessResult run_program(const std::string& program, const std::vector<std::string>& args, bool merge_stderr = true,
                          const std::string& env_prefix = "");

std::string shell_quote(const std::string& s);

}  // namespace dalmiro::testing
