// Checks that only the stand-in offers: how many Core Graphics objects are alive, for leak tests.
#pragma once

#include <cstdint>

namespace standin {

// Colour spaces, data providers, images and contexts created and not yet freed.
std::int64_t cgLiveObjects();

}  // namespace standin
