/*
 * Replaces the C library's blocking calls so each one records a wait for the current thread and
 * then forwards to the library's own function, found with dlsym on first use. Lock acquisitions
 * try the non-blocking variant first and count only when it fails; condition waits, timed
 * semaphore waits, sleeps and yields count on every call. findCulprit sorts each wait into one of
 * three per-thread totals, and ScopedLockWaitCount turns counting on and reports growth since its
 * construction.
 */
#include "LockWaitCounter.h"

#include "CodeUnderTest.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Each thread counts only its own waits, and only while counting is switched on.
thread_local bool counting = false;
thread_local std::size_t waits = 0, waitsExcused = 0, waitsElsewhere = 0;

std::size_t& culpritCount (codeUnderTest::Culprit culprit) noexcept
{
    switch (culprit)
    {
        case codeUnderTest::Culprit::excusedFunction: return waitsExcused;
        case codeUnderTest::Culprit::elsewhere: return waitsElsewhere;
        default: return waits;
    }
}

// findCulprit unwinds the stack and may lock; switching counting off meanwhile keeps those calls
// from being counted or re-entering here.
void countWait() noexcept
{
    if (! counting)
        return;

    counting = false; // finding the culprit must not count itself
    ++(culpritCount (codeUnderTest::findCulprit()));
    counting = true;
}

/** The C library's own function, found once. No static local: its guard may take a mutex. */
template <typename Function>
Function original (Function& cached, const char* name) noexcept
{
    // RTLD_NEXT finds the next definition after this binary's, the C library's, and the pointer is
    // kept in the caller's global.
    if (cached == nullptr)
        cached = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    return cached;
}

/** Locks with `lock`, counting a wait when `tryLock` finds the lock held. */
template <typename Lock, typename TryLock, typename Object>
int lockCountingWaits (Lock& cached, const char* name, TryLock tryLock, Object* object) noexcept
{
    // Without counting, the original blocks directly. With it, a successful tryLock returns 0 with
    // the lock held, and any nonzero result counts one wait before the blocking call.
    if (counting)
    {
        if (tryLock (object) == 0)
            return 0;
        countWait();
    }
    return original (cached, name) (object);
}

// Each starts null and is filled by original on its first use.
int (*mutexLock) (pthread_mutex_t*) = nullptr;
int (*readLock) (pthread_rwlock_t*) = nullptr;
int (*writeLock) (pthread_rwlock_t*) = nullptr;
int (*semaphoreWait) (sem_t*) = nullptr;
int (*conditionWait) (pthread_cond_t*, pthread_mutex_t*) = nullptr;
int (*conditionTimedWait) (pthread_cond_t*, pthread_mutex_t*, const timespec*) = nullptr;
int (*conditionClockWait) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*) = nullptr;
int (*semaphoreTimedWait) (sem_t*, const timespec*) = nullptr;
int (*sleepFor) (const timespec*, timespec*) = nullptr;
int (*sleepMicroseconds) (useconds_t) = nullptr;
int (*yield)() = nullptr;
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    return lockCountingWaits (mutexLock, "pthread_mutex_lock", pthread_mutex_trylock, mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    return lockCountingWaits (readLock, "pthread_rwlock_rdlock", pthread_rwlock_tryrdlock, lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    return lockCountingWaits (writeLock, "pthread_rwlock_wrlock", pthread_rwlock_trywrlock, lock);
}

int sem_wait (sem_t* semaphore)
{
    return lockCountingWaits (semaphoreWait, "sem_wait", sem_trywait, semaphore);
}

int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    // Waiting on a condition always blocks, so every call counts while counting is on.
    countWait();
    return original (conditionWait, "pthread_cond_wait") (condition, mutex);
}

int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* until)
{
    countWait();
    return original (conditionTimedWait, "pthread_cond_timedwait") (condition, mutex, until);
}

int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* until)
{
    countWait();
    return original (conditionClockWait, "pthread_cond_clockwait") (condition, mutex, clock, until);
}

int sem_timedwait (sem_t* semaphore, const timespec* until)
{
    countWait();
    return original (semaphoreTimedWait, "sem_timedwait") (semaphore, until);
}

// Sleeps count whatever their length, even zero.
int nanosleep (const timespec* duration, timespec* remaining)
{
    countWait();
    return original (sleepFor, "nanosleep") (duration, remaining);
}

int usleep (useconds_t microseconds)
{
    countWait();
    return original (sleepMicroseconds, "usleep") (microseconds);
}

// A contended spin lock yields, so each yield counts as one wait.
int sched_yield() noexcept
{
    countWait();
    return original (yield, "sched_yield")();
}
}

// Snapshots the three totals; the getters report what was added since.
ScopedLockWaitCount::ScopedLockWaitCount() : startCount (waits), startExcused (waitsExcused), startElsewhere (waitsElsewhere) { counting = true; }
ScopedLockWaitCount::~ScopedLockWaitCount() { counting = false; }
std::size_t ScopedLockWaitCount::getCount() const noexcept { return waits - startCount; }
std::size_t ScopedLockWaitCount::getExcusedCount() const noexcept { return waitsExcused - startExcused; }
std::size_t ScopedLockWaitCount::getCountElsewhere() const noexcept { return waitsElsewhere - startElsewhere; }
