// Text listing of compiled function prototypes (instructions, literals, locals, lines).
#pragma once

#include <string>

struct SQFunctionProto;
struct SQVM;

// Full listing of f and every function nested in it.
std::string SqDumpProto(const SQFunctionProto* f);
// One line per instruction, "OPNAME a0 a1 a2 a3", without the "_OP_" prefix.
std::string SqDumpInstructions(const SQFunctionProto* f);

// Compiles text with the engine's compiler; returns the prototype (with one reference held
// by the caller through Release) or NULL with the compile error in *error.
SQFunctionProto* SqDumpCompile(SQVM* v, const std::string& text, const char* sourcename, bool lineinfo,
                               std::string* error);
void SqDumpRelease(SQFunctionProto* f);
// Loads a compiled-script stream (it begins with the bytecode stream tag); same ownership.
SQFunctionProto* SqDumpLoadStream(SQVM* v, const std::string& bytes, std::string* error);
