// The bundle's Audio Unit entry: the Component Manager calls it for every request of every unit.
#pragma once

#include "AUWrapper.h"

// The storage is what the open request stored for the unit (null before it).
extern "C" ComponentResult VexoLimiterEntry(ComponentParameters* params, vexo::au::AUWrapper* storage);
