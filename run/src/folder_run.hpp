#pragma once
// One folder's run and one folder's check, as the job gives them to its
// threads.

#include "run/job.hpp"

#include <cstddef>
#include <string>

namespace dalmiro::run {

// The run of `folder`, the job's folder number `index`, its PDFs read by
// `readers` threads. Never throws; the listener hears its end.
FolderOutcome run_one_folder(std::size_t index, const std::string& folder, JobListener& listener,
                             const JobOptions& options, unsigned readers);

// The check of `folder`, likewise.
FolderCheck check_one_folder(std::size_t index, const std::string& folder, CheckListener& listener,
                             const JobOptions& options, unsigned readers);

}  // namespace dalmiro::run
