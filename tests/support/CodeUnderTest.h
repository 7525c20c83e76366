#pragma once

/** Which code the allocation and lock-wait counters blame. By default, everything a counting
    thread does. Once a module (a loaded plug-in) is chosen, only what happens with that
    module's code on the call stack: the rest is the host's own code around it. */
namespace codeUnderTest
{
/** The module holding `anyAddressInModule`, such as a pointer to one of its objects' tables. */
void chooseModule (const void* anyAddressInModule);

/** True when no module is chosen or the chosen module's code is on the current call stack.
    Unwinds the stack: for the rare events a counter sees, not for every call. */
bool isOnStack() noexcept;
} // namespace codeUnderTest
