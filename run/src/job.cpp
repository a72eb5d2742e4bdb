#include "run/job.hpp"

#include "folder_run.hpp"
#include "run/read_ahead.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace dalmiro::run {
namespace {

// Calls work(index, readers) once for each of `folders` folders, up to
// `threads` folders at a time (0: one per core); `readers` is the number of
// reader threads that folder may use, so that the pool as a whole uses about
// `threads`. One folder runs on the calling thread. Returns when every call
// has returned; `work` must not throw.
template <class Work>
void for_each_folder(std::size_t folders, unsigned threads, const Work& work) {
    if (folders == 0) return;
    threads = reader_threads(threads);
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(threads, folders));
    const unsigned readers = std::max(1u, threads / workers);
    std::atomic<std::size_t> next{0};
    auto take_folders = [&] {
        for (std::size_t i = next++; i < folders; i = next++) work(i, readers);
    };
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (unsigned i = 1; i < workers; ++i) pool.emplace_back(take_folders);
    take_folders();
}

}  // namespace

std::vector<FolderOutcome> run_job(const JobOptions& options, JobListener& listener) {
    std::vector<FolderOutcome> outcomes(options.folders.size());
    for_each_folder(options.folders.size(), options.threads, [&](std::size_t i, unsigned readers) {
        outcomes[i] = run_one_folder(i, options.folders[i], listener, options, readers);
    });
    return outcomes;
}

std::vector<FolderCheck> check_job(const JobOptions& options, CheckListener& listener) {
    std::vector<FolderCheck> checks(options.folders.size());
    for_each_folder(options.folders.size(), options.threads, [&](std::size_t i, unsigned readers) {
        checks[i] = check_one_folder(i, options.folders[i], listener, options, readers);
    });
    return checks;
}

FolderOutcome run_folder(const std::string& folder, JobListener& listener, const JobOptions& options) {
    return run_one_folder(0, folder, listener, options, reader_threads(options.threads));
}

FolderCheck check_folder(const std::string& folder, const JobOptions& options) {
    CheckListener quiet;
    return check_folder(folder, quiet, options);
}

FolderCheck check_folder(const std::string& folder, CheckListener& listener, const JobOptions& options) {
    return check_one_folder(0, folder, listener, options, reader_threads(options.threads));
}

}  // namespace dalmiro::run
