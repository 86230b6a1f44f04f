// Packets carry parameter values from the data model to the algorithm's data-in ports: a changed
// parameter marks its packets dirty, and Dispatch runs each dirty packet's handler and posts it.
#pragma once

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aax/HostInterfaces.h"
#include "aax/ParameterManager.h"
#include "aax/Types.h"

class AAX_CPacket {
public:
    static constexpr uint32_t kMaxSize = 64;

    explicit AAX_CPacket(AAX_CFieldIndex inPortID) : mID(inPortID) {}

    // Room for one DataType at the start of the payload; the packet's size becomes its size.
    template <typename DataType>
    DataType* GetPtr() {
        static_assert(sizeof(DataType) <= kMaxSize && alignof(DataType) <= 8);
        mSize = sizeof(DataType);
        return reinterpret_cast<DataType*>(mData);
    }
    const void* GetData() const { return mData; }
    uint32_t GetSize() const { return mSize; }
    AAX_CFieldIndex GetID() const { return mID; }
    bool IsDirty() const { return mDirty; }
    void SetDirty(bool dirty) { mDirty = dirty; }

private:
    AAX_CFieldIndex mID;
    bool mDirty = false;
    uint32_t mSize = 0;
    alignas(8) unsigned char mData[kMaxSize] = {};
};

class AAX_IPacketHandler {
public:
    virtual ~AAX_IPacketHandler() {}
    virtual AAX_IPacketHandler* Clone() const = 0;
    virtual AAX_Result Call(AAX_CParamID inParamID, AAX_CPacket& ioPacket) const = 0;
};

// A handler that calls a const member function of a worker object.
template <class TWorker>
class AAX_CPacketHandler : public AAX_IPacketHandler {
public:
    typedef AAX_Result (TWorker::*Function)(AAX_CParamID, AAX_CPacket&) const;
    AAX_CPacketHandler(const TWorker* worker, Function function) : mWorker(worker), mFunction(function) {}
    AAX_CPacketHandler* Clone() const override { return new AAX_CPacketHandler(*this); }
    AAX_Result Call(AAX_CParamID inParamID, AAX_CPacket& ioPacket) const override {
        return (mWorker->*mFunction)(inParamID, ioPacket);
    }

private:
    const TWorker* mWorker;
    Function mFunction;
};

class AAX_CPacketDispatcher {
public:
    AAX_CPacketDispatcher() = default;
    ~AAX_CPacketDispatcher();
    AAX_CPacketDispatcher(const AAX_CPacketDispatcher&) = delete;
    AAX_CPacketDispatcher& operator=(const AAX_CPacketDispatcher&) = delete;

    void Initialize(AAX_IController* iController, AAX_CParameterManager* iParameterManager);

    // The dispatcher keeps a clone of the handler. A parameter may feed several ports.
    AAX_Result RegisterPacket(AAX_CParamID paramID, AAX_CFieldIndex portID,
                              const AAX_IPacketHandler* inHandler);
    // The parameter's value as a single-value packet (GenerateSingleValuePacket).
    AAX_Result RegisterPacket(AAX_CParamID paramID, AAX_CFieldIndex portID);
    template <class TWorker>
    AAX_Result RegisterPacket(AAX_CParamID paramID, AAX_CFieldIndex portID, const TWorker* inWorker,
                              typename AAX_CPacketHandler<TWorker>::Function inFunction) {
        const AAX_CPacketHandler<TWorker> handler(inWorker, inFunction);
        return RegisterPacket(paramID, portID, &handler);
    }

    AAX_Result SetDirty(AAX_CParamID paramID, bool inDirty = true);
    // Runs the handler of every dirty packet and posts what it wrote to the controller. A call made
    // from inside a handler returns at once; the running pass picks up what it marked dirty. A
    // handler that keeps re-marking its packet is cut off after a few passes, so Dispatch ends.
    AAX_Result Dispatch();

    // Writes the parameter's current value: bool and int32 as int32, float as float, double as double.
    AAX_Result GenerateSingleValuePacket(AAX_CParamID iParam, AAX_CPacket& ioPacket);

private:
    struct Entry {
        Entry(AAX_CParamID id, AAX_CFieldIndex port, AAX_IPacketHandler* h)
            : paramID(id), packet(port), handler(h) {}
        std::string paramID;
        AAX_CPacket packet;
        std::unique_ptr<AAX_IPacketHandler> handler;  // null: single value
    };
    static constexpr int kMaxPasses = 4;

    AAX_IController* mController = nullptr;
    AAX_CParameterManager* mParameterManager = nullptr;
    std::vector<Entry> mEntries;
    std::recursive_mutex mLock;
    int mDepth = 0;
};
