// The effect description through a recording collection: components, fields, identifiers and
// auxiliary stems for the limiter and for fake plug-ins, and what a failing host leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AaxDescription.h"
#include "AaxPluginFactory.h"
#include "FakePlugin.h"
#include "aaxhost/Collection.h"
#include "vexo/ProductIdentity.h"

namespace vexo::testing {
namespace {

using aaxhost::Collection;
using aaxhost::ComponentDescriptor;
using aaxhost::FieldKind;

// Runs describeEffect against a collection that records what the plug-in declares, then compares
// the record with expected identifiers, properties, fields and stems. Tests without a factory of
// their own describe the limiter; the others go through describeFake, which stores a configuration
// in gConfig and installs makeFake for the length of the call. The last test makes the
// collection's creation calls fail one at a time and balances gMade against the destroyed fakes.
constexpr int32_t kZavu = 0x7A617675;
// Serves both as the manufacturer identifier and as the base from which the legacy RTAS
// identifiers count down; kZavu is the base of the native ones.
constexpr int32_t kBrsk = 0x4272736B;

// makeFake takes no arguments, so the configuration has to reach it through this variable.
FakeConfig gConfig;
// Counts the fakes made since the last reset, for comparison with the rise in
// FakePlugin::destroyedCount().
int gMade = 0;
PluginInterface* makeFake() {
    ++gMade;
    return new FakePlugin(gConfig);
}

// The components a fake with this configuration gets.
std::vector<const ComponentDescriptor*> describeFake(Collection& collection, const FakeConfig& config) {
    // Must be set before describeEffect runs, because makeFake reads it whenever the description
    // asks for a plug-in.
    gConfig = config;
    const aax::ScopedPluginFactory factory(makeFake);
    EXPECT_EQ(aax::describeEffect(&collection), AAX_SUCCESS);
    // With no effect recorded the result is empty, so a caller's size assertion fails instead of
    // an index running past the end.
    return collection.effects().empty() ? std::vector<const ComponentDescriptor*>{}
                                        : collection.effects()[0].second->components();
}

// A missing property reads as -1, which is how the table below expects stereo to stereo to have no
// RTAS identifier.
int32_t property(const ComponentDescriptor* c, AAX_EProperty p) { return c->properties()->value(p, -1); }

std::vector<std::string> auxNames(const ComponentDescriptor* c) {
    std::vector<std::string> names;
    for (const auto& aux : c->auxOutputStems()) names.push_back(aux.name);
    return names;
}

// Stands for the view side's newAaxWrapperGui, which this audio-side test does not link.
AAX_CEffectGUI* guiProcedure() { return nullptr; }

TEST(AaxDescription, TheLimiterOffersThreeComponentsWithTheirIdentifiers) {
    Collection collection;
    ASSERT_EQ(aax::describeEffect(&collection, &guiProcedure), AAX_SUCCESS);
    EXPECT_EQ(collection.manufacturer(), "Orlen Brask");
    const std::vector<std::string> names = {"Vexo Limiter", "VexoLimiter", "Vexo"};
    EXPECT_EQ(collection.packageNames(), names);
    EXPECT_EQ(collection.packageVersion(), 0x20000u);
    ASSERT_EQ(collection.effects().size(), 1u);
    EXPECT_EQ(collection.effects()[0].first, kBundleIdentifier);
    const aaxhost::EffectDescriptor& effect = *collection.effects()[0].second;
    EXPECT_EQ(effect.names(), names);
    EXPECT_EQ(effect.categories(), std::vector<uint32_t>{AAX_ePlugInCategory_Dynamics});
    EXPECT_NE(effect.procPtr(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
    // Compared by address: the effect must carry the very procedure that was passed in.
    EXPECT_EQ(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI), reinterpret_cast<void*>(&guiProcedure));

    struct Expected {
        int32_t in, out, native, legacy;
    };
    // Rows follow component order. An identifier is its base minus 0x100 times the input format's
    // index minus the output format's index, with mono 0 and stereo 1. Mono to stereo is therefore
    // base - 1, and stereo to stereo base - 0x101, which gives 0x7A617574 for the native one.
    const Expected expected[] = {
        {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, kZavu, kBrsk},
        {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, kZavu - 1, kBrsk - 1},
        {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, kZavu - 0x101, -1},
    };
    ASSERT_EQ(effect.components().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ComponentDescriptor* c = effect.components()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(property(c, AAX_eProperty_InputStemFormat), expected[i].in);
        EXPECT_EQ(property(c, AAX_eProperty_OutputStemFormat), expected[i].out);
        EXPECT_EQ(property(c, AAX_eProperty_PlugInID_Native), expected[i].native);
        EXPECT_EQ(property(c, AAX_eProperty_PlugInID_RTAS), expected[i].legacy);
        EXPECT_EQ(property(c, AAX_eProperty_ManufacturerID), kBrsk);
        EXPECT_EQ(property(c, AAX_eProperty_ProductID), 0x42725678);  // 'BrVx'
        EXPECT_EQ(property(c, AAX_eProperty_CanBypass), 1);
        EXPECT_EQ(property(c, AAX_eProperty_LatencyContribution), 64);
        EXPECT_FALSE(c->properties()->has(AAX_eProperty_SupportsSideChainInput));
        EXPECT_TRUE(c->auxOutputStems().empty());
        EXPECT_NE(c->processProc(), nullptr);
    }
    // Only stereo to stereo names the identifiers of the products it replaces.
    const auto* triads =
        effect.components()[2]->properties()->idArray(AAX_eProperty_Related_Native_Plugin_List);
    // These two checks stop the test before the pointer and the three entries are used.
    ASSERT_NE(triads, nullptr);
    ASSERT_EQ(triads->size(), 3u);
    const uint32_t plugins[] = {0x4272736C, 0x7A617269, 0x766F7661};  // 'Brsl', 'zari', 'vova'
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*triads)[i].mManufacturerID, static_cast<uint32_t>(kBrsk));
        EXPECT_EQ((*triads)[i].mProductID, 0x42725678u);
        EXPECT_EQ((*triads)[i].mPlugInID, plugins[i]);
    }
    EXPECT_EQ(effect.components()[0]->properties()->idArray(AAX_eProperty_Related_Native_Plugin_List),
              nullptr);
    const std::vector<AAX_EProperty> order = {
        AAX_eProperty_ManufacturerID,  AAX_eProperty_ProductID,        AAX_eProperty_CanBypass,
        AAX_eProperty_InputStemFormat, AAX_eProperty_OutputStemFormat, AAX_eProperty_LatencyContribution,
        AAX_eProperty_PlugInID_Native, AAX_eProperty_PlugInID_RTAS};
    // Comparing the whole list fixes the set as well as the sequence: a ninth property would fail
    // here too.
    EXPECT_EQ(effect.components()[0]->properties()->order(), order);
}

// Leaving out the procedure must drop the GUI entry alone; the parameters procedure and the three
// components stay.
TEST(AaxDescription, WithoutAGuiProcedureTheEffectDescribesNoGui) {
    Collection collection;
    ASSERT_EQ(aax::describeEffect(&collection), AAX_SUCCESS);
    const aaxhost::EffectDescriptor& effect = *collection.effects()[0].second;
    EXPECT_NE(effect.procPtr(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
    EXPECT_EQ(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI), nullptr);
    EXPECT_EQ(effect.components().size(), 3u);
}

TEST(AaxDescription, EveryComponentDeclaresTheWholeFieldLayout) {
    Collection collection;
    ASSERT_EQ(aax::describeEffect(&collection), AAX_SUCCESS);
    const ComponentDescriptor& c = *collection.effects()[0].second->components()[2];
    const std::vector<aaxhost::Field>& fields = c.fields();
    // The sum of the blocks checked below: 5 leading fields, 4 parameter ports, 1020 private
    // fields, the clock, 64 private fields, the transport node and a last private field. Asserted
    // first, since the checks index up to 1095.
    ASSERT_EQ(fields.size(), 1096u);
    auto kindAt = [&](size_t i) { return fields[i].kind; };
    const std::vector<FieldKind> head = {FieldKind::AudioIn, FieldKind::PrivateData, FieldKind::AudioOut,
                                         FieldKind::AudioBufferLength, FieldKind::DataInPort};
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(kindAt(i), head[i]) << i;
    // A field's recorded index must equal its position, so a gap or a repeated index shows up
    // here.
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].index, static_cast<AAX_CFieldIndex>(i));
    EXPECT_EQ(fields[1].size, 4);
    EXPECT_EQ(fields[4].portType, AAX_eDataInPortType_Unbuffered);
    for (size_t i = 5; i < 9; ++i) {  // one port per parameter
        EXPECT_EQ(kindAt(i), FieldKind::DataInPort) << i;
        EXPECT_EQ(fields[i].size, 4);
        EXPECT_EQ(fields[i].portType, AAX_eDataInPortType_Unbuffered);
    }
    // ASSERT ends the test at the first wrong kind rather than reporting up to a thousand of them.
    for (size_t i = 9; i < 1029; ++i) ASSERT_EQ(kindAt(i), FieldKind::PrivateData) << i;
    EXPECT_EQ(kindAt(1029), FieldKind::Clock);
    for (size_t i = 1030; i < 1094; ++i) ASSERT_EQ(kindAt(i), FieldKind::PrivateData) << i;
    EXPECT_EQ(kindAt(1094), FieldKind::MidiNode);
    EXPECT_EQ(fields[1094].nodeType, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(fields[1094].name, "Transport");
    EXPECT_EQ(fields[1094].channelMask, 0xFFFFu);
    EXPECT_EQ(kindAt(1095), FieldKind::PrivateData);
    EXPECT_EQ(fields[1095].size, 8);
}

// The main bus takes the first channels, so with n channels per bus auxiliary bus b starts at
// channel n * b + 1. The mask 63 has six bits set, which makes its first auxiliary bus 7-12 and
// the second 13-18. A stereo pair loses the space after Out once its second number has three
// digits, as in Out99/100, while the mono Out 120 keeps it.
TEST(AaxDescription, AuxiliaryOutputsAreNamedByTheirChannels) {
    struct Case {
        SpeakerMask mask;
        int32_t buses;
        // Compared with the two ends of the name list. They may overlap: with two buses both hold
        // the one name there is.
        std::vector<std::string> first, last;
    };
    const Case cases[] = {
        {kSpeakerStereo, 2, {"Out 3/4"}, {"Out 3/4"}},
        {kSpeakerStereo, 51, {"Out 3/4", "Out 5/6"}, {"Out 97/98", "Out99/100", "Out101/102"}},
        {63, 3, {"Out 7-12"}, {"Out 13-18"}},
        {kSpeakerMono, 120, {"Out 2", "Out 3"}, {"Out 120"}},
    };
    for (const Case& k : cases) {
        FakeConfig config;
        config.in = config.out = k.mask;
        config.outputBuses = k.buses;
        Collection collection;
        const auto components = describeFake(collection, config);
        // With several output buses even a stereo plug-in gets a single component, without the
        // mono ones that accompany it in the side-chain test.
        ASSERT_EQ(components.size(), 1u) << k.buses;
        const std::vector<std::string> names = auxNames(components[0]);
        // The main bus has no auxiliary name, hence one fewer than the buses. Asserting this also
        // keeps the iterator ranges below inside the list.
        ASSERT_EQ(names.size(), static_cast<size_t>(k.buses - 1));
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(k.first.size())),
                  k.first);
        EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<long>(k.last.size()), names.end()),
                  k.last);
        for (const auto& aux : components[0]->auxOutputStems())
            EXPECT_EQ(aux.stemFormat, property(components[0], AAX_eProperty_OutputStemFormat));
    }
}

// The input index is counted in steps of 0x100 and the mono output adds nothing. Native
// identifiers give Quad index 4 and LCRS index 3, legacy ones the reverse, so Quad to mono is
// kZavu - 0x400 but kBrsk - 0x300. Sharing one index between the two schemes would swap the legacy
// identifiers of these layouts.
TEST(AaxDescription, LegacyIdentifiersTradeTheQuadAndLcrsIndices) {
    struct Case {
        SpeakerMask in;
        int32_t legacyOffset, nativeOffset;
    };
    for (const Case& k : {Case{51, 0x300, 0x400}, Case{263, 0x400, 0x300}}) {  // Quad, LCRS to mono
        FakeConfig config;
        config.in = k.in;
        config.out = kSpeakerMono;
        Collection collection;
        const auto components = describeFake(collection, config);
        ASSERT_EQ(components.size(), 1u);
        EXPECT_EQ(property(components[0], AAX_eProperty_PlugInID_RTAS), kBrsk - k.legacyOffset);
        EXPECT_EQ(property(components[0], AAX_eProperty_PlugInID_Native), kZavu - k.nativeOffset);
    }
}

TEST(AaxDescription, SideChainAndMidiInputsGetTheirFields) {
    FakeConfig config;
    config.sideChains = 1;
    config.midiInputs = 2;
    Collection collection;
    const auto components = describeFake(collection, config);
    ASSERT_EQ(components.size(), 3u);  // the stereo component and the two mono ones it stands for
    const ComponentDescriptor& c = *components[2];
    // The side chain takes index 1, where the limiter's layout has private data, so whatever
    // follows moves up by one.
    EXPECT_EQ(c.field(1)->kind, FieldKind::SideChainIn);
    EXPECT_EQ(property(&c, AAX_eProperty_SupportsSideChainInput), 1);
    ASSERT_EQ(c.field(1030)->kind, FieldKind::MidiNode);
    EXPECT_EQ(c.field(1030)->name, "Vexo 1");
    EXPECT_EQ(c.field(1031)->name, "Vexo 2");
    EXPECT_EQ(c.field(1031)->nodeType, AAX_eMIDINodeType_LocalInput);
    // Private data directly after the second node shows that two MIDI inputs give exactly two
    // nodes here.
    EXPECT_EQ(c.field(1032)->kind, FieldKind::PrivateData);
}

TEST(AaxDescription, AFailingHostLeavesNoPluginAlive) {
    Collection full;
    describeFake(full, FakeConfig{});
    // A run without failures tells how many creation calls there are, so the loop can fail each of
    // them once.
    const int calls = full.newCalls();
    ASSERT_EQ(calls, 1 + 3 * 2);  // the descriptor, then a component and its property map, three times
    for (int i = 0; i < calls; ++i) {
        Collection failing;
        failing.failNewCall(i);
        gMade = 0;
        // The destroyed count keeps running across tests, so only its rise during this round is
        // compared.
        const int destroyed = FakePlugin::destroyedCount();
        {
            const aax::ScopedPluginFactory factory(makeFake);
            EXPECT_EQ(aax::describeEffect(&failing), AAX_ERROR_NULL_OBJECT) << i;
        }
        // Holds for a failure at any stage, including one before a fake was made, when both sides
        // are 0.
        EXPECT_EQ(FakePlugin::destroyedCount() - destroyed, gMade) << i;
        // A description that broke off must not leave a partial effect registered.
        EXPECT_TRUE(failing.effects().empty());
    }
    // No plug-in at all: the host is told, not crashed.
    const aax::ScopedPluginFactory none([]() -> PluginInterface* { return nullptr; });
    Collection collection;
    EXPECT_EQ(aax::describeEffect(&collection), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(aax::describeEffect(nullptr), AAX_ERROR_NULL_OBJECT);
}

}  // namespace
}  // namespace vexo::testing
