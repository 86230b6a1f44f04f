// Walks over property-list trees shared by the writer, the reader and the deep copy.
#pragma once

#include <string>

#include "corefoundation/CFError.h"
#include "corefoundation/CFHolder.h"

namespace vexo::cf {

// Nesting deeper than this is refused everywhere: a real state tree is a few levels deep, and the
// limit keeps hostile input and self-containing trees from exhausting the stack.
constexpr int kMaxPropertyListDepth = 256;

// A Cocoa-domain error with a debug description, stored through the caller's pointer when given.
void reportPropertyListError(CFErrorRef* error, CFIndex code, const std::string& message);

using Owned = Holder<CFTypeRef>;

}  // namespace vexo::cf
