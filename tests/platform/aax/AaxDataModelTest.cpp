// The AAX stand-in's data model: packets and their dispatch, and the data model's own chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "aax/EffectParameters.h"
#include "aaxhost/HostServices.h"

namespace {

// A data model with a master bypass, two float parameters and a counting packet handler.
class TestModel : public AAX_CEffectParameters {
public:
    // Counts its calls in the model and not in itself, because a registered handler may be cloned:
    // copies share the model pointer, so their calls add up in one place.
    struct Handler : AAX_IPacketHandler {
        TestModel* model;
        explicit Handler(TestModel* m) : model(m) {}
        Handler* Clone() const override { return new Handler(*this); }
        AAX_Result Call(AAX_CParamID id, AAX_CPacket& packet) const override {
            ++model->calls;
            // Both switches act from inside the dispatch: reenter asks for a nested dispatch,
            // redirty marks the packet being handled as changed again.
            if (model->reenter) model->GenerateCoefficients();
            if (model->redirty) model->mPacketDispatcher.SetDirty(id);
            *packet.GetPtr<int32_t>() = model->calls;
            return AAX_SUCCESS;
        }
    };

    AAX_Result EffectInit() override {
        mParameterManager.AddParameter(new AAX_CParameter<bool>(
            cDefaultMasterBypassID, AAX_CString("Master Bypass"), false, AAX_CBinaryTaperDelegate<bool>(),
            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true));
        // No handler is given for the bypass, so port 4 carries the parameter's plain value.
        mPacketDispatcher.RegisterPacket(cDefaultMasterBypassID, 4);
        // Both parameters are alike except that only "a" gets a packet below; "b" shows that a
        // change without a packet reaches no handler.
        for (const char* id : {"a", "b"}) {
            mParameterManager.AddParameter(
                new AAX_CParameter<float>(id, AAX_CString(id), 0.5f, AAX_CLinearTaperDelegate<float, 0>(),
                                          AAX_CBinaryDisplayDelegate<float>("lo", "hi"), true));
        }
        // A local is enough although the tests trigger the handler long after this function
        // returns: Clone() lets the dispatcher keep a copy of its own.
        const Handler handler(this);
        mPacketDispatcher.RegisterPacket("a", 5, &handler);
        return AAX_SUCCESS;
    }
    AAX_CPacketDispatcher& dispatcher() { return mPacketDispatcher; }

    int calls = 0;
    bool reenter = false;
    bool redirty = false;
};

class AaxDataModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps a copy of the bytes, so the record does not depend on the sender's buffer after
        // the call.
        controller.packetSink = [this](AAX_CFieldIndex f, const void* data, uint32_t size) {
            std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data),
                                       static_cast<const uint8_t*>(data) + size);
            posted.emplace_back(f, bytes);
        };
        // The host has to be complete before Initialize() receives it.
        host.controller = &controller;
        host.automation = &automation;
        automation.attach(&model);
        ASSERT_EQ(model.Initialize(&host), AAX_SUCCESS);
        model.GenerateCoefficients();  // every new port gets its first value
        // Drops the initial round of packets and calls, so that the tests count from zero.
        posted.clear();
        model.calls = 0;
    }
    // Searches from the newest packet back and skips sizes other than four bytes. The -1 for no
    // match differs from the 0 and 1 that the bypass test expects.
    int32_t lastPosted(AAX_CFieldIndex field) {
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (it->first == field && it->second.size() == 4) {
                int32_t v = 0;
                std::memcpy(&v, it->second.data(), 4);
                return v;
            }
        return -1;
    }
    // Follows the host's two-step protocol: ask for the size, then provide the room. The size
    // excludes the header, so the buffer adds it, and fSize must hold the available size before
    // GetChunk() is called.
    std::vector<uint8_t> chunkOf(AAX_CTypeID id) {
        uint32_t size = 0;
        EXPECT_EQ(model.GetChunkSize(id, &size), AAX_SUCCESS);
        std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
        chunk->fSize = static_cast<int32_t>(size);
        EXPECT_EQ(model.GetChunk(id, chunk), AAX_SUCCESS);
        return memory;
    }

    aaxhost::Controller controller;
    aaxhost::AutomationDelegate automation;
    aaxhost::Host host;
    // Declared after the host objects and so destroyed before them, since it was initialised with
    // a pointer to host.
    TestModel model;
    std::vector<std::pair<AAX_CFieldIndex, std::vector<uint8_t>>> posted;
};

TEST_F(AaxDataModelTest, BypassTravelsAsAFourByteSingleValuePacket) {
    ASSERT_EQ(model.SetParameterNormalizedValue(cDefaultMasterBypassID, 1.0), AAX_SUCCESS);
    // Setting the value is enough to post the packet; no separate GenerateCoefficients() call is
    // needed.
    EXPECT_EQ(lastPosted(4), 1);
    model.SetParameterNormalizedValue(cDefaultMasterBypassID, 0.0);
    EXPECT_EQ(lastPosted(4), 0);
    AAX_CString id;
    model.GetMasterBypassParameter(&id);
    EXPECT_EQ(id.StdString(), cDefaultMasterBypassID);
}

TEST_F(AaxDataModelTest, AHandlerRunsOncePerChangeAndNotForOtherParameters) {
    model.SetParameterNormalizedValue("a", 0.25);
    model.SetParameterNormalizedValue("b", 0.25);
    EXPECT_EQ(model.calls, 1);
    model.GenerateCoefficients();  // nothing dirty
    EXPECT_EQ(model.calls, 1);
}

TEST_F(AaxDataModelTest, DispatchFromInsideAHandlerDoesNotRecurse) {
    model.reenter = true;
    model.SetParameterNormalizedValue("a", 0.25);
    // The nested GenerateCoefficients() must return without running the handler again, so the
    // count stays at 1.
    EXPECT_EQ(model.calls, 1);
}

TEST_F(AaxDataModelTest, AHandlerThatKeepsMarkingItselfIsCutOff) {
    model.redirty = true;
    model.SetParameterNormalizedValue("a", 0.25);
    // A packet marked again during its own call is handled again, but only a limited number of
    // times. The range leaves the exact limit open; without one, this test would never end.
    EXPECT_GE(model.calls, 2);
    EXPECT_LE(model.calls, 8);
}

TEST_F(AaxDataModelTest, OwnChunkRestoresValuesButNotTheBypass) {
    model.SetParameterNormalizedValue("a", 0.125);
    model.SetParameterNormalizedValue(cDefaultMasterBypassID, 1.0);
    const std::vector<uint8_t> saved = chunkOf(kAAX_DefaultChunkID);
    model.SetParameterNormalizedValue("a", 0.875);
    model.SetParameterNormalizedValue(cDefaultMasterBypassID, 0.0);
    ASSERT_EQ(model.SetChunk(kAAX_DefaultChunkID, reinterpret_cast<const AAX_SPlugInChunk*>(saved.data())),
              AAX_SUCCESS);
    // The bypass output starts at 1.0, the value at saving time, so a getter that wrote nothing
    // would fail the check for 0.0.
    double a = 0.0, bypass = 1.0;
    model.GetParameterNormalizedValue("a", &a);
    model.GetParameterNormalizedValue(cDefaultMasterBypassID, &bypass);
    EXPECT_DOUBLE_EQ(a, 0.125);
    EXPECT_DOUBLE_EQ(bypass, 0.0);
}

TEST_F(AaxDataModelTest, DamagedOrShortChunksAreRefusedAndChangeNothing) {
    model.SetParameterNormalizedValue("a", 0.125);
    std::vector<uint8_t> saved = chunkOf(kAAX_DefaultChunkID);
    model.SetParameterNormalizedValue("a", 0.875);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(saved.data());
    const int32_t full = chunk->fSize;
    // Only the stated size changes, the bytes stay intact: one byte short, 3, empty and negative.
    // Each must be refused before a value is applied, so "a" keeps 0.875 and not the saved 0.125.
    for (int32_t cut : {full - 1, 3, 0, -5}) {
        chunk->fSize = cut;
        EXPECT_EQ(model.SetChunk(kAAX_DefaultChunkID, chunk), AAX_ERROR_MALFORMED_CHUNK) << cut;
    }
    double a = 0.0;
    model.GetParameterNormalizedValue("a", &a);
    EXPECT_DOUBLE_EQ(a, 0.875);
    // fSize is still -5 from the loop, so this answer also shows that the ID is checked before the
    // size.
    EXPECT_EQ(model.SetChunk(0x61626364u, chunk), AAX_ERROR_INVALID_CHUNK_ID);
}

TEST_F(AaxDataModelTest, GetChunkWritesNothingIntoTooSmallARoom) {
    uint32_t size = 0;
    model.GetChunkSize(kAAX_DefaultChunkID, &size);
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size, 0xEE);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    // The buffer really has the full room, but fSize claims one byte less. GetChunk() must go by
    // fSize, and the untouched 0xEE at the end shows that no full chunk was written.
    chunk->fSize = static_cast<int32_t>(size) - 1;
    EXPECT_EQ(model.GetChunk(kAAX_DefaultChunkID, chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(memory.back(), 0xEE);
}

TEST_F(AaxDataModelTest, InitialisesOnceAndLetsTheHostGoOnUninitialise) {
    EXPECT_NE(model.Initialize(&host), AAX_SUCCESS);
    // The bypass, "a" and "b" make three. Uninitialize() must take back their registrations and
    // drop the parameters too, which is why "a" is an unknown ID afterwards.
    EXPECT_EQ(automation.registered().size(), 3u);
    model.Uninitialize();
    EXPECT_TRUE(automation.registered().empty());
    EXPECT_EQ(model.Controller(), nullptr);
    EXPECT_EQ(model.SetParameterNormalizedValue("a", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(AaxDataModelTest, UnknownParametersAndNullOutputsAreErrors) {
    double v = 0.0;
    EXPECT_EQ(model.GetParameterNormalizedValue("nope", &v), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(model.GetParameterNormalizedValue("a", nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(model.TouchParameter(nullptr), AAX_ERROR_INVALID_PARAMETER_ID);
    AAX_CString text;
    // The display delegate for "a" knows "lo" and "hi", so other text has no value to convert to.
    EXPECT_EQ(model.GetParameterValueFromString("a", &v, AAX_CString("neither")),
              AAX_ERROR_INVALID_STRING_CONVERSION);
    EXPECT_EQ(model.GetParameterIDFromIndex(7, &text), AAX_ERROR_INVALID_PARAMETER_INDEX);
}

}  // namespace
