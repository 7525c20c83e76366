#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
    The test binary replaces the global operator new and the C allocator (malloc, calloc,
    realloc and the aligned ones) to feed it. With a module chosen as the code under test
    (CodeUnderTest.h), allocations in an excused function of it or without its code on the stack
    are counted apart. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    /** Allocations by the code under test (all of them when no module is chosen). */
    std::size_t getCount() const noexcept;
    /** Allocations directly in a function excused with codeUnderTest::excuseFunction. */
    std::size_t getExcusedCount() const noexcept;
    /** Allocations with the chosen module's code nowhere on the stack: the host's own. */
    std::size_t getCountElsewhere() const noexcept;
    /** Allocations the dynamic linker made for a library's thread-local block, which glibc
        does on a thread's first use of it; in neither count above. */
    std::size_t getDynamicLinkerCount() const noexcept;

private:
    std::size_t startCount, startExcused, startElsewhere, startDynamicLinker;
};
