// Common includes of the engine's translation units.
#pragma once

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "squirrel.h"
#include "sqconfig.h"
#include "squtils.h"
