#include "host/LargeBlockAllocator.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace zelvaro::largeblock {

#ifdef Q_OS_LINUX
namespace {
constexpr std::size_t Page = 4096;

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + Page - 1) & ~(Page - 1);
}
} // namespace

void* allocate(std::size_t bytes)
{
    if (bytes < Threshold) return ::operator new(bytes);
    // Ordinary pages, not huge ones: the kernel zeroes (and, asked for huge
    // pages, first compacts memory for) each page as it is first touched,
    // and a column filled once paid several times more a MiB on huge pages.
    const std::size_t size = mappedSize(bytes);
    if (size < bytes) throw std::bad_alloc();
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void deallocate(void* block, std::size_t bytes) noexcept
{
    if (!block) return;
    if (bytes < Threshold) {
        ::operator delete(block);
        return;
    }
    munmap(block, mappedSize(bytes));
}
#else
void* allocate(std::size_t bytes)
{
    return ::operator new(bytes);
}

void deallocate(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
#endif

} // namespace zelvaro::largeblock
