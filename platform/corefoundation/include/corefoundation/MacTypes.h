// Base scalar, status and handle types of the macOS C interfaces. The sized integers and the
// status types come from the Carbon stand-in, so every stand-in agrees on them.
#pragma once

#include "carbon/MacTypes.h"

typedef float Float32;
typedef double Float64;
typedef unsigned char Boolean;
typedef UInt8 Byte;
typedef UInt16 UniChar;

typedef UInt32 FourCharCode;
typedef FourCharCode OSType;

typedef char* Ptr;
typedef Ptr* Handle;

enum { noErr = 0 };
enum { paramErr = -50, memFullErr = -108 };
