/*
 * Gives the kernel madvise hints for a buffer: 2 MiB huge pages on request, or, to release it,
 * huge pages off and the memory dropped.
 */
#include "bot/LargePages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Gives `advice` for the whole `unit`-aligned blocks inside [data, data + bytes).
void AdviseWholeBlocks(void* data, std::size_t bytes, std::uintptr_t unit, int advice)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up and end rounds down to unit: with unit 4096, begin 5000 and 10000 bytes,
    // first is 8192 and end is 12288.
    const std::uintptr_t first = (begin + unit - 1) & ~(unit - 1);
    const std::uintptr_t end = (begin + bytes) & ~(unit - 1);
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, advice);
    }
}

}  // namespace

void PreferLargePages(void* data, std::size_t bytes)
{
    AdviseWholeBlocks(data, bytes, 2 * 1024 * 1024, MADV_HUGEPAGE);
}

void ReleasePages(void* data, std::size_t bytes)
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    AdviseWholeBlocks(data, bytes, page, MADV_NOHUGEPAGE);
    AdviseWholeBlocks(data, bytes, page, MADV_DONTNEED);
}
