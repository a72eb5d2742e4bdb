#pragma once
// Reads the declarations of a run ahead of the writer, on a few threads, and
// hands them over strictly in listing order.

#include "f29/declaration.hpp"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dalmiro::run {

class ReadAhead {
public:
    // `threads` readers (none: take() reads on the caller's thread); at most
    // `max_ahead` readings started and not yet taken, so memory stays bounded
    // whatever the folder's size.
    // `options` go to every reading (the threads of a long document's pages).
    ReadAhead(std::vector<std::string> paths, unsigned threads, std::size_t max_ahead, f29::ReadOptions options = {});
    // The same with another reading of each path (the tests count them).
    using Reader = std::function<f29::Document(const std::string& path)>;
    ReadAhead(std::vector<std::string> paths, unsigned threads, std::size_t max_ahead, Reader reader);
    // Hands out no more work and waits for the readings under way.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The reading of paths[index]; call with 0, 1, 2, ... in turn. Waits for
    // it when it is not finished yet. Rethrows what the reading threw: only
    // running out of memory, which read_document lets through as
    // std::bad_alloc for the caller's top to report. What is wrong with the
    // file is in the result, with its kind.
    f29::Document take(std::size_t index);

private:
    struct Slot {
        std::optional<f29::Document> reading;
        std::exception_ptr failure;
    };

    void read_loop();
    void stop();

    const std::vector<std::string> paths_;
    const std::size_t max_ahead_;
    const Reader read_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::size_t next_to_start_ = 0;
    std::size_t next_to_take_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Readers for a run: one per core unless `requested` says otherwise.
unsigned reader_threads(unsigned requested);

}  // namespace dalmiro::run
