// Build limits of the engine, chosen so that no script can exhaust the host's C stack or memory silently.
#pragma once

// Nesting of VM re-entries (natives calling scripts, metamethods) per VM, as stock.
#define SQ_MAX_NATIVE_CALLS 100
// Nesting of VM re-entries across all VMs of one shared state (threads calling threads).
#define SQ_MAX_TOTAL_NATIVE_CALLS 160
#define SQ_MIN_STACK_OVERHEAD 10
#define SQ_NUMBER_MAX_CHAR 50
// Stack slots a VM may use; beyond this a call raises "stack overflow". The stack is
// reserved once and never moves, so references into it stay valid across calls.
#define SQ_MAX_STACK_SLOTS (1 << 20)
#define SQ_MAX_THREAD_STACK_SLOTS (1 << 18)
// Call frames a VM may have.
#define SQ_MAX_CALL_FRAMES (1 << 18)
#define SQ_SUSPEND_FLAG -666
// Longest string a script may build by concatenation.
#define SQ_MAX_STRING_LENGTH (1 << 26)
// Most elements one array may hold (array(), resize(), append(), insert(), extend(), literals).
#define SQ_MAX_ARRAY_SIZE (1 << 24)
// Largest block the engine's growable storage asks for at once; it fits a 32-bit signed size.
#define SQ_MAX_ALLOC_BYTES 0x7FFFFFFFu
