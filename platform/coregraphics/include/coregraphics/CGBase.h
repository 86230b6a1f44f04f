// Base types of the Core Graphics stand-in (x86-64: CGFloat is a double).
#pragma once

#include <cstddef>
#include <cstdint>

using CGFloat = double;
