// The format-neutral adapter suite over the AAX adapter, driven as an AAX host drives it.
#include "AaxDriver.h"
#include "AdapterSuite.h"

namespace vexo::testing {
namespace {

std::unique_ptr<HostDriver> makeAaxDriver() { return std::make_unique<AaxDriver>(); }

}  // namespace

VEXO_INSTANTIATE_ADAPTER_SUITE(Aax, makeAaxDriver);

}  // namespace vexo::testing
