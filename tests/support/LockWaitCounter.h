#pragma once

#include <cstddef>

/** Counts the times the current thread waits while a ScopedLockWaitCount is alive: a mutex or
    read-write lock found held by another thread, a condition variable, a semaphore that is not
    free, a sleep or a yield (what a contended spin lock does). An uncontended lock is not a
    wait. The test binary replaces the C library's functions to feed it; exported, they are
    what a plug-in loaded at run time calls too. With a module chosen as the code under test
    (CodeUnderTest.h), waits in an excused function of it or without its code on the stack are
    counted apart. */
class ScopedLockWaitCount
{
public:
    ScopedLockWaitCount();
    ~ScopedLockWaitCount();

    /** Waits of the code under test (all of them when no module is chosen). */
    std::size_t getCount() const noexcept;
    /** Waits directly in a function excused with codeUnderTest::excuseFunction. */
    std::size_t getExcusedCount() const noexcept;
    /** Waits with the chosen module's code nowhere on the stack: the host's own. */
    std::size_t getCountElsewhere() const noexcept;

private:
    std::size_t startCount, startExcused, startElsewhere;
};
