// AllocationCount.cpp: malloc, calloc, realloc and the aligned forms,
// counted, then handed to the C library's own allocator.
#include "benchmarks/fifo_loop/AllocationCount.h"

#include <cerrno>
#include <cstddef>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

// Plain thread-locals of the program itself: reading them never allocates.
thread_local bool t_counting[2] = {};
thread_local std::uint64_t t_counted[2] = {};

void Note()
{
    for (int scope = 0; scope < 2; ++scope)
        if (t_counting[scope])
            ++t_counted[scope];
}

} // namespace

namespace allocations {

void Count(Scope scope, bool on) { t_counting[int(scope)] = on; }
std::uint64_t Counted(Scope scope) { return t_counted[int(scope)]; }

} // namespace allocations

extern "C" {

void *malloc(std::size_t size)
{
    Note();
    return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size)
{
    Note();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, std::size_t size)
{
    Note();
    return __libc_realloc(pointer, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    Note();
    return __libc_memalign(alignment, size);
}

void *memalign(std::size_t alignment, std::size_t size)
{
    Note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **pointer, std::size_t alignment, std::size_t size)
{
    Note();
    // The C library's own checks: a power of two, a multiple of a pointer.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *memory = __libc_memalign(alignment, size);
    if (memory == nullptr)
        return ENOMEM;
    *pointer = memory;
    return 0;
}

} // extern "C"
