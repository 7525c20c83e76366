#include "CodeUnderTest.h"

#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

namespace codeUnderTest
{
namespace
{
std::atomic<std::uintptr_t> moduleStart { 0 }, moduleEnd { 0 };

struct ModuleSearch
{
    std::uintptr_t base, start, end;
};

int findLoadedRange (dl_phdr_info* info, std::size_t, void* data)
{
    auto& search = *static_cast<ModuleSearch*> (data);
    if (info->dlpi_addr != search.base)
        return 0;

    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        const auto start = info->dlpi_addr + header.p_vaddr;
        search.start = search.start == 0 ? start : std::min (search.start, start);
        search.end = std::max (search.end, (std::uintptr_t) (start + header.p_memsz));
    }
    return 1;
}
} // namespace

void chooseModule (const void* anyAddressInModule)
{
    Dl_info info {};
    if (dladdr (anyAddressInModule, &info) == 0)
        return;

    ModuleSearch search { (std::uintptr_t) info.dli_fbase, 0, 0 };
    dl_iterate_phdr (findLoadedRange, &search);

    // The unwinder loads its library on first use: here, not inside a counted call.
    void* frames[4];
    backtrace (frames, 4);

    moduleEnd = search.end;
    moduleStart = search.start;
}

bool isOnStack() noexcept
{
    const auto start = moduleStart.load(), end = moduleEnd.load();
    if (start == 0)
        return true;

    void* frames[64];
    const int numFrames = backtrace (frames, 64);
    for (int i = 0; i < numFrames; ++i)
        if (const auto address = (std::uintptr_t) frames[i]; address >= start && address < end)
            return true;
    return false;
}
} // namespace codeUnderTest
