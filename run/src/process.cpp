#include "run/process.hpp"

#include <cstdlib>
#include <ctime>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dalmiro::run {

void prepare_process() {
#if defined(__GLIBC__)
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);  // what glibc reads when TZ is unset
    tzset();
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

}  // namespace dalmiro::run
