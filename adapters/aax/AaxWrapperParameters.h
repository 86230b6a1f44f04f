// The AAX data model of one plug-in instance: owns the plug-in, publishes its parameters and a
// master bypass, turns its host callbacks into parameter touches and changes, keeps its state as
// chunk 'zavu', negotiates its channel configuration, and holds what the render needs.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "AaxDescription.h"
#include "AaxStems.h"
#include "aax/EffectParameters.h"
#include "common/ChannelRouter.h"
#include "common/DelayedBypass.h"
#include "common/EchoGuard.h"
#include "common/HostEvents.h"
#include "vexo/PluginInterface.h"

namespace vexo::aax {

// The plug-in's own chunk, and the identifiers of older products' chunks it also reads.
constexpr AAX_CTypeID kPluginChunkID = 0x7A617675;  // 'zavu'
constexpr AAX_CTypeID kVslsChunkID = 0x76736C73;    // 'vsls'
constexpr AAX_CTypeID kJuceChunkID = 0x6A756365;    // 'juce'
constexpr int32_t kMaxBlockFrames = 1024;           // the block size the plug-in is given
constexpr int32_t kSysexBufferSize = 65540;
constexpr char kHostName[] = "Avid Pro Tools";

class AaxWrapperParameters : public AAX_CEffectParameters, private adapters::HostEvents {
public:
    AaxWrapperParameters();

    AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                    uint32_t inNotificationDataSize) override;
    AAX_Result ResetFieldData(AAX_CFieldIndex inFieldIndex, void* oData, uint32_t inDataSize) const override;
    AAX_Result GetNumberOfChunks(int32_t* oNumChunks) const override;
    AAX_Result GetChunkIDFromIndex(int32_t iIndex, AAX_CTypeID* oChunkID) const override;
    AAX_Result GetChunkSize(AAX_CTypeID iChunkID, uint32_t* oSize) const override;
    AAX_Result GetChunk(AAX_CTypeID iChunkID, AAX_SPlugInChunk* oChunk) const override;
    AAX_Result SetChunk(AAX_CTypeID iChunkID, const AAX_SPlugInChunk* iChunk) override;
    ~AaxWrapperParameters() override;

protected:
    AAX_Result EffectInit() override;

public:
    // Turns parameter packets into setParameter calls on the plug-in. The packet is not written.
    class PacketHandler : public AAX_IPacketHandler {
    public:
        PacketHandler(AAX_CParameterManager& manager, PluginInterface& plugin, int32_t index,
                      adapters::EchoDepth& hostSetDepth)
            : manager(manager), plugin(plugin), index(index), hostSetDepth(hostSetDepth) {}
        ~PacketHandler() override = default;
        PacketHandler* Clone() const override { return new PacketHandler(*this); }
        AAX_Result Call(AAX_CParamID inParamID, AAX_CPacket& ioPacket) const override;

    private:
        AAX_CParameterManager& manager;
        PluginInterface& plugin;
        int32_t index;
        adapters::EchoDepth& hostSetDepth;  // the data model's: marks the host's own changes
    };

    // Shows and reads a parameter's value with the plug-in's own texts (without unit).
    class DisplayDelegate : public AAX_IDisplayDelegate<float> {
    public:
        DisplayDelegate(PluginInterface& plugin, int32_t index) : plugin(plugin), index(index) {}
        ~DisplayDelegate() override = default;
        DisplayDelegate* Clone() const override { return new DisplayDelegate(*this); }
        bool ValueToString(float value, AAX_CString* valueString) const override;
        bool ValueToString(float value, int32_t maxNumChars, AAX_CString* valueString) const override;
        bool StringToValue(const AAX_CString& valueString, float* value) const override;

    private:
        PluginInterface& plugin;
        int32_t index;
    };

    // The owned plug-in; null only when it could not be made (the instance then does nothing).
    PluginInterface* plugin = nullptr;
    // Editor refresh: set by parameter changes and state loads, read and cleared by the editor's
    // view on the main thread. True from construction, so a first editor refreshes everything.
    std::atomic<bool> guiDirty{true};
    // Above 0 on a thread while a packet hands the host's value to the plug-in.
    adapters::EchoDepth hostSetDepth;
    // The chunk made by the last GetChunkSize('zavu'), from the plug-in's allocateBuffer.
    mutable void* chunkCache = nullptr;
    mutable int32_t chunkCacheSize = 0;
    // Channel counts of the host's stems and the plug-in order of their channels.
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    int32_t inputChannelMap[kChannelMapSize] = {0, 1, 2, 3, 4, 5, 6, 7};
    int32_t outputChannelMap[kChannelMapSize] = {0, 1, 2, 3, 4, 5, 6, 7};
    // Output groups the host gives: the main stem and its auxiliary stems.
    int32_t outputBuses = 1;
    uint8_t sysexBuffer[kSysexBufferSize] = {};
    // The context of the last block rendered outside bypass; written by the render, read by
    // time requests on another thread.
    std::atomic<void* const*> lastContext{nullptr};
    // The render's channel tables in the plug-in's order (silence for missing inputs, discard for
    // extra outputs), the same in the host's order for the bypass, and the latency-aligned
    // bypass itself, which works on host channels: host output i is host input i, delayed.
    // Prepared in EffectInit for blocks of kMaxBlockFrames.
    adapters::ChannelRouter router;
    adapters::ChannelRouter bypassChannels;
    adapters::DelayedBypass bypass;

    // The AAX identifier of plug-in parameter `index` ("" outside the table).
    const char* parameterId(int32_t index) const;

private:
    // Host callbacks of the plug-in.
    void parameterChanged(int32_t index, float value) override;
    void editBegan(int32_t index) override;
    void editEnded(int32_t index) override;
    void stateLoaded() override;
    bool timeRequested(TimeInfo& info) override;

    void freeChunkCache() const;
    void addMasterBypass();
    void addPluginParameters();
    void configureChannels();

    // Identifiers by index, fixed at EffectInit, so callbacks on any thread read stable text.
    std::vector<std::string> parameterIds;
    mutable std::mutex chunkLock;  // the host may save from several threads
};

// The data-model factory registered as procedure 0.
AAX_CEffectParameters* newAaxWrapperParameters();

// The native render of every component, and one block of one instance.
void processProc(void* const inInstancesBegin[], const void* inInstancesEnd);
void renderAudio(AaxWrapperParameters& object, void* const* context);

// Fills a TimeInfo from the transport of the last rendered block; false when size is below 112.
bool fillTimeInfo(AaxWrapperParameters& object, TimeInfo& info);

}  // namespace vexo::aax
