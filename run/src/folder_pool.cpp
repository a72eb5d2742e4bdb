/*
 * Shares folder indexes out among worker threads, the caller's included, and returns once all are
 * worked.
 */
#include "run/folder_pool.hpp"

#include "run/read_ahead.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace dalmiro::run {

void for_each_folder(std::size_t folders, unsigned threads, const std::function<void(std::size_t, unsigned)>& work) {
    if (folders == 0) return;
    threads = reader_threads(threads);
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(threads, folders));
    // 8 threads over 3 folders give 3 workers with 2 readers each. No folders would divide by
    // zero, hence the early return.
    const unsigned readers = std::max(1u, threads / workers);
    std::atomic<std::size_t> next{0};
    auto take_folders = [&] {
        for (std::size_t i = next++; i < folders; i = next++) work(i, readers);
    };
    // Declared after `next` and take_folders, so its threads are joined before what they use is
    // destroyed.
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (unsigned i = 1; i < workers; ++i) pool.emplace_back(take_folders);
    take_folders();
}

}  // namespace dalmiro::run
