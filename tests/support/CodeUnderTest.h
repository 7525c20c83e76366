#pragma once

/** Which code the allocation and lock-wait counters blame. By default, everything a counting
    thread does. Once a module (a loaded plug-in) is chosen, an event is the module's when its
    code is on the call stack, the framework's when the innermost of its frames lies in a
    function excused below, and otherwise the host's own code around it. */
namespace codeUnderTest
{
enum class Culprit
{
    codeUnderTest,
    excusedFunction,
    elsewhere
};

/** The module holding `anyAddressInModule`, such as a pointer to one of its objects' tables. */
void chooseModule (const void* anyAddressInModule);

/** Blames what happens directly inside this function of the chosen module (its mangled name in
    the module's symbol table) on the framework it was built with. False when the module's
    symbol table does not have it. Before any counting thread starts. */
bool excuseFunction (const char* mangledName);

/** Unwinds the stack: for the rare events a counter sees, not for every call. */
Culprit findCulprit() noexcept;
} // namespace codeUnderTest
