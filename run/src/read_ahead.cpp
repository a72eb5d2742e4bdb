/*
 * Reads documents on background threads ahead of the caller, who takes them by index in list
 * order. Readers claim rising indexes under mutex_ and pause once they are max_ahead_ past
 * next_to_take_; take waits for its slot, empties it and moves that limit on. changed_ signals
 * both a filled slot and a moved limit. When fewer than two threads are asked for, take reads the
 * document itself.
 */
#include "run/read_ahead.hpp"

#include <algorithm>

namespace dalmiro::run {

unsigned reader_threads(unsigned requested) {
    if (requested > 0) return requested;
    // hardware_concurrency gives 0 when the count is unknown; that becomes one reader.
    return std::max(1u, std::thread::hardware_concurrency());
}

ReadAhead::ReadAhead(std::vector<std::string> paths, unsigned threads, std::size_t max_ahead, f29::ReadOptions options)
    : ReadAhead(std::move(paths), threads, max_ahead,
                [options](const std::string& path) { return f29::read_document(path, options); }) {}

ReadAhead::ReadAhead(std::vector<std::string> paths, unsigned threads, std::size_t max_ahead, Reader reader)
    : paths_(std::move(paths)),
      max_ahead_(std::max<std::size_t>(1, max_ahead)),
      read_(std::move(reader)),
      slots_(paths_.size()) {
    if (threads < 2) return;  // one reader: the caller reads, in turn
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, paths_.size()));
    threads_.reserve(threads);
    // A throwing constructor gets no destructor call, and destroying a joinable thread ends the
    // program, so threads already started are joined here.
    try {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { read_loop(); });
    } catch (...) {
        stop();
        throw;
    }
}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

void ReadAhead::read_loop() {
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            // With max_ahead_ 2, indexes 0 and 1 start at once; 2 waits until take(0) sets
            // next_to_take_ to 1.
            changed_.wait(lock, [&] {
                return stopping_ || next_to_start_ >= paths_.size() || next_to_start_ < next_to_take_ + max_ahead_;
            });
            if (stopping_ || next_to_start_ >= paths_.size()) return;
            index = next_to_start_++;
        }
        Slot done;
        try {
            done.reading = read_(paths_[index]);
        } catch (...) {
            // Kept for take to rethrow to the caller; escaping the thread would end the program.
            done.failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            slots_[index] = std::move(done);
        }
        changed_.notify_all();
    }
}

f29::Document ReadAhead::take(std::size_t index) {
    Slot slot;
    if (threads_.empty()) {
        slot.reading = read_(paths_.at(index));
    } else {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slots_.at(index).reading || slots_[index].failure; });
        slot = std::move(slots_[index]);
        slots_[index] = Slot{};
        next_to_take_ = index + 1;
    }
    changed_.notify_all();
    if (slot.failure) std::rethrow_exception(slot.failure);
    return std::move(*slot.reading);
}

}  // namespace dalmiro::run
