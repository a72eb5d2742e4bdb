#pragma once
// Set-up of a program that runs jobs; its main calls it first.

namespace dalmiro::run {

// The local time zone is read once: glibc otherwise looks at /etc/localtime
// again at every localtime() call, and libzip makes one for every entry of
// every save. glibc's allocator keeps blocks up to 1 MiB on its heap and up
// to 8 MiB of free heap, so that zlib's state for each part a save
// compresses is reused rather than mapped, zeroed and given back each time.
void prepare_process();

}  // namespace dalmiro::run
