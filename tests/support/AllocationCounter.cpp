#include "AllocationCounter.h"

#include "CodeUnderTest.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>

// The sanitizers bring their own C allocator, which the replacements below would bypass: under
// them only operator new counts (the release build counts JUCE's direct malloc calls as well).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HOOPVANE_SANITIZER_ALLOCATOR 1
#endif

// glibc's allocator under its own names, so the replacements below can count and forward.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0, allocationsExcused = 0, allocationsElsewhere = 0, dynamicLinkerAllocations = 0;

bool isInDynamicLinker (void* codeAddress) noexcept
{
    Dl_info caller {}, linker {};
    return dladdr (codeAddress, &caller) != 0
        && dladdr (dlsym (RTLD_DEFAULT, "__tls_get_addr"), &linker) != 0
        && caller.dli_fbase == linker.dli_fbase;
}

std::size_t& culpritCount (codeUnderTest::Culprit culprit) noexcept
{
    switch (culprit)
    {
        case codeUnderTest::Culprit::excusedFunction: return allocationsExcused;
        case codeUnderTest::Culprit::elsewhere: return allocationsElsewhere;
        default: return allocations;
    }
}

// glibc's dynamic linker allocates a loaded library's thread-local block when a thread first
// touches it, once per thread and library: the C library's doing, not the code's under test.
void countAllocation (void* caller) noexcept
{
    if (! counting)
        return;

    counting = false; // finding the culprit must not count itself
    if (isInDynamicLinker (caller))
        ++dynamicLinkerAllocations;
    else
        ++(culpritCount (codeUnderTest::findCulprit()));
    counting = true;
}

void* allocate (std::size_t size)
{
#if HOOPVANE_SANITIZER_ALLOCATOR
    countAllocation (__builtin_return_address (0));
#endif
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
#if HOOPVANE_SANITIZER_ALLOCATOR
    countAllocation (__builtin_return_address (0));
#endif
    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

#if ! HOOPVANE_SANITIZER_ALLOCATOR
// The C allocator is replaced too: JUCE's heap blocks call malloc and realloc directly, and a
// plug-in loaded at run time reaches these through the executable's exported symbols.
extern "C" void* malloc (std::size_t size) noexcept
{
    countAllocation (__builtin_return_address (0));
    return __libc_malloc (size);
}
extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    countAllocation (__builtin_return_address (0));
    return __libc_calloc (count, size);
}
extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    countAllocation (__builtin_return_address (0));
    return __libc_realloc (p, size);
}
extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    countAllocation (__builtin_return_address (0));
    return __libc_memalign (alignment, size);
}
extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    countAllocation (__builtin_return_address (0));
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

ScopedAllocationCount::ScopedAllocationCount()
    : startCount (allocations), startExcused (allocationsExcused), startElsewhere (allocationsElsewhere), startDynamicLinker (dynamicLinkerAllocations)
{
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }
std::size_t ScopedAllocationCount::getCount() const noexcept { return allocations - startCount; }
std::size_t ScopedAllocationCount::getExcusedCount() const noexcept { return allocationsExcused - startExcused; }
std::size_t ScopedAllocationCount::getCountElsewhere() const noexcept { return allocationsElsewhere - startElsewhere; }
std::size_t ScopedAllocationCount::getDynamicLinkerCount() const noexcept { return dynamicLinkerAllocations - startDynamicLinker; }
