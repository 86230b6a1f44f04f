// The AAX stand-in's host side and module functions: a recording collection with failures on
// request, the entry points' answers, and contexts built from a component's fields.
#include <gtest/gtest.h>

#include <vector>

#include "aax/EffectGUI.h"
#include "aax/Module.h"
#include "aaxhost/Collection.h"
#include "aaxhost/Instance.h"

namespace {

// A minimal plug-in: bypass on port 2, its own address in private field 3, output = 2 x input.
class TinyEffect : public AAX_CEffectParameters {
public:
    AAX_Result EffectInit() override {
        mParameterManager.AddParameter(new AAX_CParameter<bool>(
            cDefaultMasterBypassID, AAX_CString("Master Bypass"), false, AAX_CBinaryTaperDelegate<bool>(),
            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true));
        return mPacketDispatcher.RegisterPacket(cDefaultMasterBypassID, 2);
    }
    // Puts the object's own address into the private field, which is how the static process
    // function finds its instance. The size must match a pointer exactly; other fields go to the
    // base class.
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override {
        if (field == 3 && data != nullptr && size == sizeof(void*)) {
            const TinyEffect* self = this;
            std::memcpy(data, &self, sizeof self);
            return AAX_SUCCESS;
        }
        return AAX_CEffectParameters::ResetFieldData(field, data, size);
    }
    int blocks = 0;
};

AAX_CEffectParameters* newTinyEffect() { return new TinyEffect; }

// The members stand in the order of the field numbers in describeTiny(), 0 to 4, because the
// context is filled by index. Adding or moving a field means changing both places together. Each
// member points to its field's data, hence the double pointer for self.
struct TinyContext {
    float** inputs;
    float** outputs;
    int32_t* bypass;
    TinyEffect** self;
    int32_t* frames;
};

// Each entry between begin and end is the context of one instance, so state must come from the
// context and not from globals. Bypass passes the input through at gain 1, otherwise the gain is
// 2.
void tinyProcess(void* const begin[], const void* end) {
    for (void* const* c = begin; c != end; ++c) {
        auto* ctx = static_cast<TinyContext*>(*c);
        ++(*ctx->self)->blocks;
        const float gain = *ctx->bypass != 0 ? 1.0f : 2.0f;
        for (int32_t i = 0; i < *ctx->frames; ++i) ctx->outputs[0][i] = gain * ctx->inputs[0][i];
    }
}

// Makes three New calls and checks each for null. AddEffect() comes last, so a failure on the way
// leaves the collection without a half-described effect.
AAX_Result describeTiny(AAX_ICollection* collection) {
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    if (effect == nullptr) return AAX_ERROR_NULL_OBJECT;
    effect->AddName("Tiny");
    effect->AddProcPtr(reinterpret_cast<void*>(&newTinyEffect), kAAX_ProcPtrID_Create_EffectParameters);
    AAX_IComponentDescriptor* c = effect->NewComponentDescriptor();
    if (c == nullptr) return AAX_ERROR_NULL_OBJECT;
    c->AddAudioIn(0);
    c->AddAudioOut(1);
    // Port 2 with 4 bytes must agree with the packet that EffectInit() registers for the bypass.
    c->AddDataInPort(2, 4, AAX_eDataInPortType_Unbuffered);
    // Room for exactly one pointer, the size that ResetFieldData() insists on.
    c->AddPrivateData(3, sizeof(void*));
    c->AddAudioBufferLength(4);
    AAX_IPropertyMap* props = c->NewPropertyMap();
    if (props == nullptr) return AAX_ERROR_NULL_OBJECT;
    props->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Mono);
    props->AddProperty(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Mono);
    c->AddProcessProc_Native(&tinyProcess, props);
    effect->AddComponent(c);
    return collection->AddEffect("com.example.tiny", effect);
}

}  // namespace

// The module's description callback; in the bundle the plug-in defines it.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection) { return describeTiny(collection); }

namespace {

TEST(AaxCollection, FailsTheChosenNewCallAndCountsAll) {
    aaxhost::Collection full;
    ASSERT_EQ(describeTiny(&full), AAX_SUCCESS);
    // The count fixes the loop's range: if describeTiny() gains another New call, this fails and
    // shows that the loop has to cover it.
    EXPECT_EQ(full.newCalls(), 3);
    for (int i = 0; i < 3; ++i) {
        aaxhost::Collection c;
        c.failNewCall(i);
        EXPECT_EQ(describeTiny(&c), AAX_ERROR_NULL_OBJECT) << i;
        EXPECT_TRUE(c.effects().empty());
    }
}

TEST(AaxCollection, RefusesForeignDescriptorsAndDuplicateFields) {
    aaxhost::Collection a, b;
    AAX_IEffectDescriptor* fromB = b.NewDescriptor();
    // A descriptor belongs to the collection that made it; the same holds for the component made
    // from it two lines below.
    EXPECT_EQ(a.AddEffect("x", fromB), AAX_ERROR_NULL_OBJECT);
    AAX_IEffectDescriptor* effect = a.NewDescriptor();
    EXPECT_EQ(effect->AddComponent(fromB->NewComponentDescriptor()), AAX_ERROR_NULL_OBJECT);
    AAX_IComponentDescriptor* c = effect->NewComponentDescriptor();
    EXPECT_EQ(c->AddAudioIn(0), AAX_SUCCESS);
    // Field 0 is already the audio input, and field indexes are shared by all kinds of field. The
    // next line uses a free index, so only the negative size can be the reason for refusal.
    EXPECT_NE(c->AddPrivateData(0, 4), AAX_SUCCESS);
    EXPECT_NE(c->AddPrivateData(1, -4), AAX_SUCCESS);
}

TEST(AaxModule, RegistrationReachesTheDescriptionThroughTheHostsCollection) {
    aaxhost::Host host;
    // Starts non-null so that the test can see the failing call reset it; factory below does the
    // same.
    IACFUnknown* definition = &host;
    EXPECT_EQ(AAXRegisterPlugin(&host, &definition), ACF_E_NOINTERFACE);
    EXPECT_EQ(definition, nullptr);
    aaxhost::Collection collection;
    host.collection = &collection;
    // With a collection in place the call succeeds even without an output pointer, and reaches
    // describeTiny() through GetEffectDescriptions().
    EXPECT_EQ(AAXRegisterPlugin(&host, nullptr), ACF_OK);
    ASSERT_EQ(collection.effects().size(), 1u);
    EXPECT_EQ(collection.effects()[0].first, "com.example.tiny");
    acfUInt64 version = 0;
    EXPECT_EQ(AAXGetSDKVersion(&version), ACF_OK);
    EXPECT_EQ(version, kAAX_SDK_VERSION);
    EXPECT_EQ(AAXGetSDKVersion(nullptr), ACF_E_POINTER);
    void* factory = &host;
    EXPECT_EQ(AAXGetClassFactory(&host, acfCLSID{}, acfIID{}, &factory), ACF_E_CLASSNOTREG);
    EXPECT_EQ(factory, nullptr);
}

class AaxInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(describeTiny(&collection), AAX_SUCCESS);
        // Points to a descriptor held by the collection, which as a fixture member outlives the
        // instances that the tests create as locals.
        effect = collection.effects()[0].second;
    }
    std::unique_ptr<aaxhost::Instance> make() {
        std::string error;
        auto instance = aaxhost::Instance::open(*effect, *effect->components()[0], 48000.0f, &error);
        EXPECT_TRUE(instance) << error;
        return instance;
    }
    aaxhost::Collection collection;
    const aaxhost::EffectDescriptor* effect = nullptr;
};

TEST_F(AaxInstanceTest, ContextCarriesPrivateDataPortsAndBuffers) {
    auto instance = make();
    EXPECT_EQ(instance->controller().inputStem, AAX_eStemFormat_Mono);
    EXPECT_EQ(instance->inputChannels(), 1);
    auto* self = *static_cast<TinyEffect**>(instance->slot(3));
    // The cast brings both sides to the same interface type, so the comparison is about the same
    // object and not about differing base addresses.
    EXPECT_EQ(static_cast<AAX_IEffectParameters*>(self), instance->parameters());
    float in[3] = {1, 2, 3}, out[3] = {};
    float* ins[] = {in};
    float* outs[] = {out};
    instance->render(ins, outs, 3, 0);
    // Input 3 at gain 2 gives 6; after setBypass() the same input comes out as 3. Two render calls
    // make two blocks.
    EXPECT_EQ(out[2], 6.0f);
    instance->setBypass(true);
    EXPECT_EQ(instance->port<int32_t>(2), 1);
    instance->render(ins, outs, 3, 3);
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(self->blocks, 2);
}

TEST_F(AaxInstanceTest, OneProcessCallRendersSeveralInstances) {
    auto first = make(), second = make();
    second->setBypass(true);
    float in[2] = {1, 1}, a[2] = {}, b[2] = {};
    float* ins[] = {in};
    float* outA[] = {a};
    float* outB[] = {b};
    // prepare() only sets up each context; the processing waits for renderTogether(), which hands
    // both to one call. The differing bypass states show that each keeps its own values: 2 x 1 = 2
    // and 1 x 1 = 1.
    first->prepare(ins, outA, 2, 0);
    second->prepare(ins, outB, 2, 0);
    aaxhost::Instance::renderTogether({first.get(), second.get()});
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(b[1], 1.0f);
}

TEST_F(AaxInstanceTest, UnloadingWaitsForTheLastObject) {
    {
        // The inner scope destroys the instance before the second question, which turns the answer
        // from ACF_FALSE to ACF_OK.
        auto instance = make();
        EXPECT_EQ(AAXCanUnloadNow(nullptr), ACF_FALSE);
    }
    EXPECT_EQ(AAXCanUnloadNow(nullptr), ACF_OK);
}

}  // namespace
