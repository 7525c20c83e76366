/*
 * Decides whom to blame for an allocation or lock wait by unwinding the stack. chooseModule
 * records a loaded module's base, path and address span; excuseFunction then looks up named
 * functions in that module file's symbol table and stores up to four of their ranges; findCulprit
 * compares return addresses against both. These globals must be set before counting threads read
 * them.
 */
#include "CodeUnderTest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fstream>
#include <iterator>
#include <link.h>
#include <string>
#include <vector>

namespace codeUnderTest
{
namespace
{
// Half-open from start to end; the default 0,0 contains no address.
struct AddressRange
{
    std::uintptr_t start = 0, end = 0;
    bool contains (std::uintptr_t address) const noexcept { return address >= start && address < end; }
};

// Written before the counting threads start, read by them.
std::uintptr_t moduleBase = 0;
// Spans the chosen module's loaded segments from lowest to highest; start stays 0 until one is
// found.
AddressRange module;
std::string modulePath;
std::array<AddressRange, 4> excused;
std::size_t numExcused = 0;

// Returns 0 to skip other objects and 1 to stop the walk at the one loaded at moduleBase. Segments
// at base+0x0 of size 0x1000 and base+0x2000 of size 0x500 give base to base+0x2500.
int findLoadedRange (dl_phdr_info* info, std::size_t, void*)
{
    if (info->dlpi_addr != moduleBase)
        return 0;

    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        const auto start = info->dlpi_addr + header.p_vaddr;
        module.start = module.start == 0 ? start : std::min (module.start, start);
        module.end = std::max (module.end, (std::uintptr_t) (start + header.p_memsz));
    }
    return 1;
}

/** A function's addresses from the module file's full symbol table (.symtab), which holds the
    hidden symbols the dynamic linker does not load. */
AddressRange findInSymbolTable (const char* mangledName)
{
    // The whole file is read on every call.
    std::ifstream file (modulePath, std::ios::binary);
    const std::vector<char> data ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (data.size() < sizeof (Elf64_Ehdr))
        return {};

    const auto& header = *reinterpret_cast<const Elf64_Ehdr*> (data.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*> (data.data() + header.e_shoff);
    for (int i = 0; i < header.e_shnum; ++i)
    {
        if (sections[i].sh_type != SHT_SYMTAB)
            continue;

        const auto* symbols = reinterpret_cast<const Elf64_Sym*> (data.data() + sections[i].sh_offset);
        // A symbol table section's sh_link holds the index of its string table.
        const auto* names = data.data() + sections[sections[i].sh_link].sh_offset;
        for (std::size_t s = 0; s < sections[i].sh_size / sizeof (Elf64_Sym); ++s)
            if (std::strcmp (names + symbols[s].st_name, mangledName) == 0)
                return { moduleBase + symbols[s].st_value, moduleBase + symbols[s].st_value + symbols[s].st_size };
    }
    return {};
}
} // namespace

void chooseModule (const void* anyAddressInModule)
{
    Dl_info info {};
    if (dladdr (anyAddressInModule, &info) == 0)
        return;

    moduleBase = (std::uintptr_t) info.dli_fbase;
    modulePath = info.dli_fname;
    dl_iterate_phdr (findLoadedRange, nullptr);

    // The unwinder loads its library on first use: here, not inside a counted call.
    void* frames[4];
    backtrace (frames, 4);
}

bool excuseFunction (const char* mangledName)
{
    const auto range = findInSymbolTable (mangledName);
    // An empty range (name not found, or zero size) is refused, as is a fifth function once all
    // four slots are full.
    if (range.end <= range.start || numExcused == excused.size())
        return false;
    excused[numExcused++] = range;
    return true;
}

Culprit findCulprit() noexcept
{
    // No module chosen: every event is blamed on the code under test.
    if (module.start == 0)
        return Culprit::codeUnderTest;

    void* frames[64];
    const int numFrames = backtrace (frames, 64);
    // Frames run from innermost outward, so the innermost module frame decides: a module function
    // called from an excused one still counts as code under test.
    for (int i = 0; i < numFrames; ++i)
    {
        const auto address = (std::uintptr_t) frames[i];
        if (! module.contains (address))
            continue;

        const auto isExcused = std::any_of (excused.begin(), excused.begin() + (long) numExcused, [address] (const AddressRange& r) { return r.contains (address); });
        return isExcused ? Culprit::excusedFunction : Culprit::codeUnderTest;
    }
    // No module frame among the first 64.
    return Culprit::elsewhere;
}
} // namespace codeUnderTest
