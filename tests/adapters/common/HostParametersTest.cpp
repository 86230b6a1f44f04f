// Parameter titles and step counts as hosts see them.
#include <gtest/gtest.h>

#include "FakePlugin.h"
#include "common/HostParameters.h"

namespace {

using namespace vexo;
using vexo::testing::FakeConfig;
using vexo::testing::FakePlugin;

TEST(HostParameters, SwitchesAreTogglesAndOtherKindsContinuous) {
    PluginInterface* limiter = createPluginInstance();
    std::vector<int32_t> steps;
    for (int32_t i = 0; i < limiter->getParameterCount(); ++i)
        steps.push_back(adapters::parameterStepCount(*limiter, i));
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 0, 0, 1}));  // Threshold, Ceiling, Release, A.Release
    limiter->destroy();

    FakePlugin fake{FakeConfig{}};  // texts that change with every value
    EXPECT_EQ(adapters::parameterStepCount(fake, 0), 0);
}

TEST(HostParameters, UntitledParametersGetANumber) {
    FakeConfig config;
    config.parameters = 5;  // the fake names only the first four
    FakePlugin fake{config};
    char fallback[adapters::kParameterTitleSize];
    EXPECT_STREQ(adapters::parameterTitle(fake, 0, fallback), "Alpha");
    EXPECT_STREQ(adapters::parameterTitle(fake, 4, fallback), "Parameter 5");
}

}  // namespace
