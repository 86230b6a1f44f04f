// The data model: channel configuration from the stems, published parameters and bypass,
// editor and host changes without echoes, display texts, chunks and notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AaxModel.h"
#include "FakePlugin.h"

namespace vexo::testing {
namespace {

using Mode = aaxhost::AutomationDelegate::Mode;

// Read each time makeFake runs. It outlives a single test, so a test that uses the fake assigns a
// fresh FakeConfig first.
FakeConfig gConfig;
FakePlugin* gFake = nullptr;
PluginInterface* makeFake() { return gFake = new FakePlugin(gConfig); }

// A fake whose edit texts fill the contract's 64-byte room, and which counts freed chunks.
struct WideFake : FakePlugin {
    WideFake() : FakePlugin(FakeConfig{}) {}
    void getParameterEditText(int32_t, float, char* text) override {
        // 63 letters and the terminator at index 63 fill the 64 bytes exactly, so one byte more
        // would overrun the caller's buffer.
        std::memset(text, 'x', 63);
        text[63] = 0;
    }
    void freeBuffer(void* buffer) override {
        // A null buffer is not counted, so a release before the first chunk exists does not
        // disturb the count.
        if (buffer != nullptr) ++frees;
        FakePlugin::freeBuffer(buffer);
    }
    int frees = 0;
};
WideFake* gWide = nullptr;
PluginInterface* makeWide() { return gWide = new WideFake(); }

// Each mask row holds the input, output and bus values the plug-in must end up with. A mask has
// one bit per channel: 4 has one bit set and goes with mono, 3 has two and goes with stereo.
TEST(AaxParameters, StemsChooseTheConfiguration) {
    struct Case {
        AAX_EStemFormat in, out;
        bool answers;
        int32_t mask[3];
    };
    const Case cases[] = {
        {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, true, {4, 4, 1}},
        {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, true, {3, 3, 1}},  // refused: run in stereo
        {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, true, {3, 3, 1}},
        {AAX_eStemFormat_None, AAX_eStemFormat_None, true, {3, 3, 1}},
        {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, false, {3, 3, 1}},  // a controller that does not answer
    };
    for (const Case& k : cases) {
        // The controller must be told whether to answer before the model initialises, hence the
        // hook and not an assignment afterwards.
        AaxModel m(createPluginInstance, k.in, k.out, Mode::Immediate,
                   [&](aaxhost::Controller& c) { c.answersStems = k.answers; });
        ASSERT_EQ(m.initResult, AAX_SUCCESS);
        int32_t in = 0, out = 0, buses = 0;
        m.plugin().getChannelConfig(&in, &out, &buses);
        EXPECT_EQ(in, k.mask[0]) << k.in << "->" << k.out;
        EXPECT_EQ(out, k.mask[1]);
        EXPECT_EQ(buses, k.mask[2]);
        if (k.answers) {
            // The model keeps the host's channel count even where the plug-in runs wider. For mono
            // to stereo it is 1 while the plug-in's input mask is 3, and the render needs that
            // difference to feed one host input to two plug-in inputs.
            EXPECT_EQ(m.model->inputChannels, static_cast<int32_t>(AAX_STEM_FORMAT_CHANNEL_COUNT(k.in)));
        }
        EXPECT_TRUE(m.plugin().isResumed());
        EXPECT_EQ(m.plugin().getBlockSize(), 1024);
    }
}

TEST(AaxParameters, AFreshInstancePublishesItsParametersAndBypass) {
    AaxModel m;
    EXPECT_TRUE(m.model->guiDirty.load());
    int32_t count = 0;
    m.model->GetNumberOfParameters(&count);
    ASSERT_EQ(count, 5);
    // The bypass takes index 0, so the plug-in's parameters sit one higher in the host's list:
    // release is 3 here and 2 in the plug-in.
    const char* ids[] = {cDefaultMasterBypassID, "thresh", "ceiling", "release", "adaptRelease"};
    for (int32_t i = 0; i < count; ++i) {
        AAX_CString id;
        m.model->GetParameterIDFromIndex(i, &id);
        EXPECT_EQ(id.StdString(), ids[i]);
    }
    AAX_CString bypass, name;
    m.model->GetMasterBypassParameter(&bypass);
    EXPECT_EQ(bypass.StdString(), cDefaultMasterBypassID);
    m.model->GetParameterName(bypass.Get(), &name);
    EXPECT_EQ(name.StdString(), "Master Bypass");
    int32_t steps = 0;
    // Starts at the opposite of the expected answer, so a call that wrote nothing would fail the
    // test.
    AAX_EParameterType type = AAX_eParameterType_Continuous;
    m.model->GetParameterNumberOfSteps(bypass.Get(), &steps);
    m.model->GetParameterType(bypass.Get(), &type);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(type, AAX_eParameterType_Discrete);
    m.model->GetParameterNumberOfSteps("release", &steps);
    // A continuous parameter reports the largest int32_t as its number of steps.
    EXPECT_EQ(steps, 0x7FFFFFFF);
    double def = 0.0;
    m.model->GetParameterDefaultNormalizedValue("release", &def);
    EXPECT_FLOAT_EQ(static_cast<float>(def), 0.6220732f);
    EXPECT_EQ(m.automation.registered().size(), 5u);
    EXPECT_EQ(m.plugin().getSampleRate(), 44100.0f);
}

TEST(AaxParameters, AnEditorEditReachesTheHostAndMarksTheEditor) {
    // In deferred mode the host does not accept the value within the call, so the request can be
    // looked at alone, without the accepted value coming back.
    AaxModel m(createPluginInstance, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, Mode::Deferred);
    // A new model starts with the flag set, so it has to be cleared for the edit to prove
    // anything.
    m.model->guiDirty = false;
    auto* ext = dynamic_cast<PluginInterfaceExt*>(&m.plugin());
    int32_t index = 1;
    // The edited parameter's index travels in the data buffer, and 4 is its size in bytes. Index 1
    // is the plug-in's own numbering and means ceiling.
    ASSERT_EQ(m.plugin().callCallback(CALLBACK_BEGIN_EDIT, "", &index, 4, EXT_READ), 1);
    m.plugin().setParameter(1, 0.3f);
    ASSERT_EQ(m.plugin().callCallback(CALLBACK_END_EDIT, "", &index, 4, EXT_READ), 1);
    const auto requests = m.automation.setRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, ext->getParameterId(1));
    // The float is widened, not rounded: 0.3f as a double is about 0.3000000119, so comparing with
    // a plain 0.3 would fail.
    EXPECT_EQ(requests[0].second, static_cast<double>(0.3f));
    EXPECT_TRUE(m.model->guiDirty.load());
    EXPECT_EQ(m.automation.touches(), std::vector<std::string>{"ceiling"});
    EXPECT_EQ(m.automation.releases(), std::vector<std::string>{"ceiling"});
    // Too small a buffer is no edit.
    EXPECT_EQ(m.plugin().callCallback(CALLBACK_BEGIN_EDIT, "", &index, 2, EXT_READ), 0);
    EXPECT_EQ(m.automation.touches().size(), 1u);
    // A state load marks the editor too.
    m.model->guiDirty = false;
    // Even a load with no data sets the flag.
    m.plugin().loadState(nullptr, 0);
    EXPECT_TRUE(m.model->guiDirty.load());
}

TEST(AaxParameters, AHostChangeReachesThePluginOnceAndIsNotEchoed) {
    gConfig = FakeConfig{};
    AaxModel m(makeFake);
    FakePlugin& fake = *gFake;
    // Construction already sends values to the plug-in and registers with the host, so both
    // records are emptied before the change under test.
    fake.setCalls.clear();
    m.automation.clearRecords();
    m.model->guiDirty = false;
    m.hostSets("#1", 0.75);
    ASSERT_EQ(fake.setCalls.size(), 1u);
    EXPECT_EQ(fake.setCalls[0], std::make_pair(1, 0.75f));
    // A request here would send the host's own change back to it and could start a loop.
    EXPECT_TRUE(m.automation.setRequests().empty());
    EXPECT_TRUE(m.model->guiDirty.load());

    // An editor change with a host that accepts at once: one request, and the plug-in hears the
    // accepted value back once, which changes nothing.
    fake.setCalls.clear();
    fake.setParameter(2, 0.5f);
    EXPECT_EQ(m.automation.setRequests().size(), 1u);
    // One call is the test's own setParameter and the other is the accepted value coming back. If
    // the second were passed on as a fresh edit, there would be a second request above.
    EXPECT_EQ(fake.setCalls.size(), 2u);
    EXPECT_EQ(fake.values[2], 0.5f);
}

TEST(AaxParameters, DisplayTextsAreTheEditTextsCutToTheHostsLength) {
    AaxModel m(makeWide);
    struct Case {
        int32_t maxChars;
        size_t length;
    };
    // The text is 63 characters long. A limit of 62 cuts one off, 63 and 200 leave it whole, 0
    // gives an empty text, and -1 counts as no limit.
    for (const Case& k : {Case{62, 62}, Case{63, 63}, Case{200, 63}, Case{-1, 63}, Case{5, 5}, Case{0, 0}}) {
        AAX_CString text;
        ASSERT_EQ(m.model->GetParameterValueString("#0", &text, k.maxChars), AAX_SUCCESS);
        EXPECT_EQ(text.Length(), k.length) << k.maxChars;
    }
}

TEST(AaxParameters, TextThatDoesNotParseIsRefusedAndChangesNothing) {
    AaxModel m;
    // Kept through the refused text: a failed conversion must not touch the caller's value.
    double value = 0.5;
    EXPECT_EQ(m.model->GetParameterValueFromString("adaptRelease", &value, AAX_CString("Yes")),
              AAX_ERROR_INVALID_STRING_CONVERSION);
    EXPECT_EQ(value, 0.5);
    // The switch takes "ON" as 1.0, while "Yes" above is not a word it knows.
    ASSERT_EQ(m.model->GetParameterValueFromString("adaptRelease", &value, AAX_CString("ON")), AAX_SUCCESS);
    EXPECT_EQ(value, 1.0);
    ASSERT_EQ(m.model->GetParameterValueFromString("thresh", &value, AAX_CString("-6")), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(static_cast<float>(value), 0.6963463f);
    AAX_CString text;
    // The reverse direction: the default value of release, 0.6220732, reads as 200.0.
    m.model->GetParameterStringFromValue("release", 0.6220732, &text, 64);
    EXPECT_EQ(text.StdString(), "200.0");
}

TEST(AaxParameters, TheChunkIsTheSavedStateAndComesBack) {
    AaxModel m;
    m.hostSets("release", 0.5);
    void* saved = nullptr;
    const int32_t size = m.plugin().saveState(&saved);
    // The bytes are copied before the buffer goes back, because the plug-in allocated it and only
    // its own freeBuffer may release it.
    const std::vector<uint8_t> expected(static_cast<uint8_t*>(saved), static_cast<uint8_t*>(saved) + size);
    m.plugin().freeBuffer(saved);
    const std::vector<uint8_t> chunk = m.chunk(aax::kPluginChunkID);
    // The chunk must be the plug-in's state byte for byte, with no wrapper of its own around it,
    // or states could not be exchanged with other formats of the plug-in.
    EXPECT_EQ(chunk, expected);
    EXPECT_EQ(chunk.size(), 76u);

    // The same bytes under the other products' identifiers restore the value too.
    for (AAX_CTypeID id : {aax::kPluginChunkID, aax::kJuceChunkID, aax::kVslsChunkID}) {
        // A fresh model for each identifier, so the 0.5 can only come from this load and not from
        // the round before.
        AaxModel other;
        ASSERT_EQ(other.setChunk(id, chunk), AAX_SUCCESS);
        EXPECT_EQ(other.plugin().getParameter(3 - 1), 0.5f) << id;
        double value = 0.0;
        other.model->GetParameterNormalizedValue("release", &value);
        // The host's parameters follow the load (or its next packet would undo it), without a
        // touch: no edit for the host to write as automation.
        EXPECT_EQ(value, 0.5);
        EXPECT_TRUE(other.automation.touches().empty()) << id;
    }
}

// Tells apart four kinds of bad input by their result codes. An empty chunk counts as success and
// leaves the value at 0.5, since a host may hold nothing for a new instance.
TEST(AaxParameters, EmptyDamagedAndForeignChunks) {
    AaxModel m;
    m.hostSets("release", 0.5);
    EXPECT_EQ(m.setChunk(aax::kPluginChunkID, {}), AAX_SUCCESS);  // nothing to load
    EXPECT_EQ(m.plugin().getParameter(2), 0.5f);
    EXPECT_EQ(m.setChunk(aax::kPluginChunkID, {0, 1, 2, 3, 4, 5, 6, 7}), AAX_ERROR_MALFORMED_CHUNK);
    // The identifier is refused whatever the bytes hold.
    EXPECT_EQ(m.setChunk(0x41424344, {1, 2, 3}), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(m.model->SetChunk(aax::kPluginChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(AaxParameters, TheLastChunkIndexNamesThePluginsChunk) {
    AaxModel m;
    int32_t count = 0;
    ASSERT_EQ(m.model->GetNumberOfChunks(&count), AAX_SUCCESS);
    // Index 0 is the library's default chunk and index 1 the plug-in's, so index 2 is the first
    // one out of range.
    ASSERT_EQ(count, 2);
    AAX_CTypeID id = 0;
    m.model->GetChunkIDFromIndex(0, &id);
    EXPECT_EQ(id, kAAX_DefaultChunkID);
    m.model->GetChunkIDFromIndex(1, &id);
    EXPECT_EQ(id, aax::kPluginChunkID);
    EXPECT_EQ(m.model->GetChunkIDFromIndex(2, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
}

TEST(AaxParameters, EachChunkSizeQueryFreesThePreviousChunk) {
    AaxModel m(makeWide);
    uint32_t size = 0;
    m.model->GetChunkSize(aax::kPluginChunkID, &size);
    // The first query has no earlier chunk to free and the second frees the first one's buffer, so
    // the count is 1. The second buffer is still held, ready for GetChunk.
    m.model->GetChunkSize(aax::kPluginChunkID, &size);
    EXPECT_EQ(gWide->frees, 1);
    EXPECT_EQ(size, 5u);
}

TEST(AaxParameters, GetChunkWritesNoMoreThanTheHostsRoom) {
    AaxModel m;
    uint32_t size = 0;
    m.model->GetChunkSize(aax::kPluginChunkID, &size);
    // The memory really has the full size, so a write beyond the announced room would land inside
    // the vector and show as a changed 0xEE.
    std::vector<uint8_t> memory(sizeof(AAX_SPlugInChunkHeader) + size, 0xEE);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
    // The host announces one byte less than the chunk needs.
    chunk->fSize = static_cast<int32_t>(size) - 1;
    EXPECT_EQ(m.model->GetChunk(aax::kPluginChunkID, chunk), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(memory.back(), 0xEE);
    // The first byte is checked as well as the last, because the refusal must not leave a partly
    // copied chunk.
    EXPECT_EQ(memory[sizeof(AAX_SPlugInChunkHeader)], 0xEE);
}

TEST(AaxParameters, OfflineNotificationsAndTheOwnerField) {
    gConfig = FakeConfig{};
    AaxModel m(makeFake);
    m.model->NotificationReceived(AAX_eNotificationEvent_EnteringOfflineMode, nullptr, 0);
    EXPECT_TRUE(gFake->offline);
    m.model->NotificationReceived(AAX_eNotificationEvent_ExitingOfflineMode, nullptr, 0);
    EXPECT_FALSE(gFake->offline);
    // An unknown notification is accepted and ignored, so newer hosts do not see an error.
    EXPECT_EQ(m.model->NotificationReceived(0x41424344, nullptr, 0), AAX_SUCCESS);

    // The second element is a guard: only sizeof(void*) bytes are offered, so it must keep its
    // value.
    void* slot[2] = {nullptr, reinterpret_cast<void*>(1)};
    ASSERT_EQ(m.model->ResetFieldData(aax::kFieldOwner, slot, sizeof(void*)), AAX_SUCCESS);
    EXPECT_EQ(slot[0], m.model.get());
    EXPECT_EQ(slot[1], reinterpret_cast<void*>(1));
    uint32_t small = 7;
    m.model->ResetFieldData(aax::kFieldOwner, &small, sizeof small);  // too small for an address
    EXPECT_EQ(small, 7u);
    uint32_t other = 7;
    // A field other than the owner is cleared to zero.
    m.model->ResetFieldData(aax::kFieldSideChain, &other, sizeof other);
    EXPECT_EQ(other, 0u);
}

}  // namespace
}  // namespace vexo::testing
