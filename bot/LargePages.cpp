#include "bot/LargePages.h"

#include <cstdint>
#include <sys/mman.h>

void PreferLargePages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t LargePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t end = (begin + bytes) & ~(LargePage - 1);
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
}
