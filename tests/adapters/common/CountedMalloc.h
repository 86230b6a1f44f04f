// Every C-level allocation of the process, counted on the threads that ask for it: linked into
// an executable, CountedMalloc.cpp takes malloc and its relatives for the whole process, the
// plug-in modules it loads and glibc's dynamic loader included.
#pragma once

namespace vexo::testing {

// Counting on the calling thread from now on (true) or no more (false).
void countAllocationsOnThisThread(bool on);
// Allocations counted so far, on every thread.
long countedAllocations();

}  // namespace vexo::testing
