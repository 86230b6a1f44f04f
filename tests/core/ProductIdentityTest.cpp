// The product identity and the description table built from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vexo/PluginDSP.h"
#include "vexo/ProductIdentity.h"

namespace {

using namespace vexo;

// The whole table as registrations and stored files know it: a change to the identity that
// alters it shows here.
TEST(ProductIdentity, DescriptionTableIsTheProductsOwn) {
    static const char kExpected[] =
        "version^2.0\0name^Vexo Limiter\0vendor^Orlen Brask\0desc^Brick-wall look-ahead peak limiter\0"
        "url^https://www.orlenbrask.com/vexolimiter\0email^mailto:support@orlenbrask.com\0synth^false\0"
        "inputs^2\0outputs^2\0latency^64\0presetdir^Vexo Limiter\0vstid^BrVx\0manuf^Brsk\0"
        "auexport^VexoLimiter\0cfbundleid^com.orlenbrask.vexolimiter\0vst3cat^kPlugCategEffect\0"
        "vst3subcat^Fx|Dynamics\0vst3uuid^5A1C7E40-3B9D-4F62-8E17-C0DE0B7A5E11\0"
        "rtascat^ePlugInCategory_Dynamics\0shortername^VexoLimiter\0shortestname^Vexo\0";
    const char* table = descriptionTable();
    ASSERT_EQ(std::memcmp(table, kExpected, sizeof kExpected), 0);  // sizeof counts the final empty entry

    PluginInterface* plugin = createPluginInstance();
    EXPECT_STREQ(plugin->getInfo("vst3uuid"), kVst3ClassIdText);
    EXPECT_STREQ(plugin->getInfo("vendor"), kVendorName);
    EXPECT_EQ(plugin->getLatency(), kLookAhead);
    plugin->destroy();
}

TEST(ProductIdentity, CodesAndVersion) {
    EXPECT_EQ(kVstUniqueId, 0x42725678);       // 'BrVx'
    EXPECT_EQ(kManufacturerCode, 0x4272736B);  // 'Brsk'
    EXPECT_EQ(kAaxPluginType, 0x4272736C);     // 'Brsl'
    EXPECT_EQ(kVersionNumber, 0x00020000);
    EXPECT_EQ(std::string(kVersionText), "2.0");
}

}  // namespace
