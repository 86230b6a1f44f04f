// AAX_CPacketDispatcher: dirty packets become data-in port values through their handlers.
#include "aax/PacketDispatcher.h"

// Entries tie a parameter ID to a port, an optional handler and a dirty flag, and Dispatch turns
// the dirty ones into packets posted to the controller. Registration and SetDirty mark entries;
// the handler, or GenerateSingleValuePacket where there is none, fills the packet. Initialize
// supplies the controller that receives packets and the manager that default packets read from.
// One recursive mutex guards this state, so a handler can call back into the dispatcher on the
// same thread.
AAX_CPacketDispatcher::~AAX_CPacketDispatcher() = default;

void AAX_CPacketDispatcher::Initialize(AAX_IController* iController,
                                       AAX_CParameterManager* iParameterManager) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mController = iController;
    mParameterManager = iParameterManager;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID paramID, AAX_CFieldIndex portID,
                                                 const AAX_IPacketHandler* inHandler) {
    if (paramID == nullptr || inHandler == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The entry holds its own clone, so the caller keeps its handler. Registering the same
    // parameter again adds a second entry, which lets one parameter feed several ports.
    mEntries.emplace_back(paramID, portID, inHandler->Clone());
    // A new port starts with the parameter's value.
    mEntries.back().packet.SetDirty(true);
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID paramID, AAX_CFieldIndex portID) {
    if (paramID == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mEntries.emplace_back(paramID, portID, nullptr);
    mEntries.back().packet.SetDirty(true);
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID paramID, bool inDirty) {
    if (paramID == nullptr) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::recursive_mutex> lock(mLock);
    bool found = false;
    // The loop doesn't stop at the first match, because a parameter registered for two ports needs
    // both entries marked.
    for (Entry& e : mEntries)
        if (e.paramID == paramID) {
            e.packet.SetDirty(inDirty);
            found = true;
        }
    return found ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CPacketDispatcher::Dispatch() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Other threads wait at the mutex, so a non-zero depth can only be seen by the thread that is
    // already dispatching.
    if (mDepth > 0) return AAX_SUCCESS;  // re-entered from a handler: the running pass continues
    ++mDepth;
    AAX_Result result = AAX_SUCCESS;
    // A handler may mark an entry that this pass has already gone by, and the next pass picks it
    // up. The limit ends the loop when handlers keep marking each other; entries still dirty then
    // wait for the next Dispatch.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool any = false;
        // Indexed: a handler may register packets, which can move the entries.
        for (std::size_t i = 0; i < mEntries.size(); ++i) {
            if (!mEntries[i].packet.IsDirty()) continue;
            any = true;
            mEntries[i].packet.SetDirty(false);  // a handler that changes the value marks it again
            // The ID and packet are local copies because a handler that registers packets can
            // reallocate mEntries, which would leave references into an entry dangling.
            const std::string id = mEntries[i].paramID;
            AAX_CPacket packet(mEntries[i].packet.GetID());
            const AAX_Result r = mEntries[i].handler ? mEntries[i].handler->Call(id.c_str(), packet)
                                                     : GenerateSingleValuePacket(id.c_str(), packet);
            if (r != AAX_SUCCESS) {
                // The first error is the one returned, and later entries are still processed. The
                // failed entry posts nothing and stays clean until something marks it again.
                if (result == AAX_SUCCESS) result = r;
                continue;
            }
            if (mController != nullptr && packet.GetSize() > 0)
                mController->PostPacket(packet.GetID(), packet.GetData(), packet.GetSize());
        }
        if (!any) break;
    }
    --mDepth;
    return result;
}

AAX_Result AAX_CPacketDispatcher::GenerateSingleValuePacket(AAX_CParamID iParam, AAX_CPacket& ioPacket) {
    const AAX_IParameter* param =
        mParameterManager != nullptr ? mParameterManager->GetParameterByID(iParam) : nullptr;
    if (param == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
    bool b = false;
    int32_t i = 0;
    float f = 0.0f;
    double d = 0.0;
    // The first getter that succeeds decides the type written: a true bool goes out as the int32_t
    // 1, not as a single byte.
    if (param->GetValueAsBool(&b))
        *ioPacket.GetPtr<int32_t>() = b ? 1 : 0;
    else if (param->GetValueAsInt32(&i))
        *ioPacket.GetPtr<int32_t>() = i;
    else if (param->GetValueAsFloat(&f))
        *ioPacket.GetPtr<float>() = f;
    else if (param->GetValueAsDouble(&d))
        *ioPacket.GetPtr<double>() = d;
    else
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return AAX_SUCCESS;
}
