#pragma once
// Several folders at once: each folder is worked on by one thread of the
// pool, with a share of the reader threads for its PDFs.

#include <cstddef>
#include <functional>

namespace dalmiro::run {

// Calls work(index, readers) once for each of `folders` folders, up to
// `threads` folders at a time (0: one per core); `readers` is the number of
// reader threads that folder may use, so that the pool as a whole uses about
// `threads`. One folder runs on the calling thread. Returns when every call
// has returned; `work` must not throw.
void for_each_folder(std::size_t folders, unsigned threads, const std::function<void(std::size_t, unsigned)>& work);

}  // namespace dalmiro::run
