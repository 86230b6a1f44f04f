// Script binding of cairo and pixman regions: registration, script handles and memory blocks.
#ifndef VEXO_CAIRO_BINDING_H
#define VEXO_CAIRO_BINDING_H

#include <cstdint>

#include <cairo.h>

#include "squirrel.h"

// Threads: the binding keeps process-wide state without locks, namely the registry of live
// MemoryBlocks and the other blocks scripts make, and the count of VMs holding the binding. Only
// the UI thread that runs every script VM (see the engine's shared state) may call anything
// here; release hooks run on it too, when a VM frees a handle or closes.

// Installs the drawing natives and constants in the VM's root table; the stack is left as found.
void registerCairoBinding(HSQUIRRELVM v);

// A zeroed MemoryBlock of `payloadSize` bytes from the engine's allocator, returned as its payload
// pointer; null for a negative or too large size or when the allocator fails. The binding keeps
// a registry of its live blocks to check what scripts pass, so a block goes back only through
// freeMemoryBlock or releaseByteBlock, never through sq_free directly.
void* newMemoryBlock(int32_t payloadSize);

// Payload size of a block made by newMemoryBlock or cairo_byteptr_create; 0 for null or for a
// pointer that is not a live MemoryBlock.
int32_t memoryBlockSize(const void* payload);

// Frees a MemoryBlock made by newMemoryBlock; anything else (null, already freed) is ignored.
void freeMemoryBlock(void* payload);

// Release hook that frees the MemoryBlock a handle holds. Attach it with sq_setreleasehook to a
// handle pushed by pushScriptHandle when the script is to own the block.
SQInteger releaseByteBlock(SQUserPointer payload, SQInteger size);

// Pushes a new script handle (8-byte userdata) holding `pointer`, null included.
void pushScriptHandle(HSQUIRRELVM v, const void* pointer);

// Pushes a handle to a MemoryBlock with releaseByteBlock attached: the script owns it from now on.
void pushOwnedMemoryBlock(HSQUIRRELVM v, void* payload);

// The pointer held by the userdata at stack index `idx` (its first 8 bytes); null when the value
// is no userdata or its payload is shorter than a pointer.
void* scriptHandlePointer(HSQUIRRELVM v, SQInteger idx);

// Read position over a file held in memory.
struct MemoryReadCursor {
    const unsigned char* data;
    int32_t remaining;
};

// cairo read function over a MemoryReadCursor; past the end it pads one read with zeros, then
// reports CAIRO_STATUS_READ_ERROR.
cairo_status_t readPngFromMemory(void* cursor, unsigned char* destination, unsigned int length);

#endif
