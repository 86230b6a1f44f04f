// The fixture of the format-neutral adapter suite; each format's driver instantiates it with
// VEXO_INSTANTIATE_ADAPTER_SUITE(Format, makeDriver).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FakePlugin.h"
#include "HostDriver.h"

namespace vexo::testing {

inline void PrintTo(const DriverKind& kind, std::ostream* os) { *os << kind.name; }

using Channels = std::vector<std::vector<float>>;
// A deterministic test signal of `channels` channels, different in each.
Channels signal(int channels, int frames, float scale = 0.01f);
std::vector<float*> pointers(Channels& channels);

class AdapterSuite : public ::testing::TestWithParam<DriverKind> {
protected:
    // Plug-ins for the drivers: a FakePlugin made from the config of the last openDriver.
    static PluginInterface* makeFake();
    // A driver opened over a FakePlugin; `made` receives the plug-in.
    std::unique_ptr<HostDriver> openDriver(const FakeConfig& config, FakePlugin** made);
    // The fixture's driver over a FakePlugin, started at 48 kHz with blocks of up to maxBlock.
    HostDriver& openFake(const FakeConfig& config = FakeConfig{}, int maxBlock = 256);
    // One block of the fixture's driver through separate input and output channels.
    bool run(Channels& in, Channels& out, int frames);
    void TearDown() override;
    // What the format under test offers (HostDriver::hasBypass, reportsRefusedState).
    bool formatHasBypass() const { return GetParam().make()->hasBypass(); }
    bool formatReportsRefusedState() const { return GetParam().make()->reportsRefusedState(); }

    std::unique_ptr<HostDriver> driver;
    FakePlugin* fake = nullptr;
};

}  // namespace vexo::testing

#define VEXO_INSTANTIATE_ADAPTER_SUITE(Format, makeDriver)                                        \
    INSTANTIATE_TEST_SUITE_P(Format, AdapterSuite,                                                \
                             ::testing::Values(::vexo::testing::DriverKind{#Format, makeDriver}), \
                             [](const auto& info) { return std::string(info.param.name); })
