// Plug-in factory: class records, instance creation and reference counting.
#include "PluginFactory.h"

#include <cstring>
#include <new>

namespace vexo::vst3 {

using namespace Steinberg;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo(info) {}

// The hook runs in the destructor body, so the members still exist while it looks at the factory.
CPluginFactory::~CPluginFactory() {
    if (destroyHook != nullptr) destroyHook(this);
}

// Duplicate class ids are not rejected: both get an index, but createInstance reaches only the one
// registered first. The context is kept as given and passed to create for every instance.
bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context) {
    if (create == nullptr) return false;
    classes.push_back(ClassEntry{info, create, context});
    return true;
}

// Takes a reference only while the count is above 0, so a factory already being deleted is not
// revived. If the count falls from 1 to 0 after the load, the exchange fails, stores 0 in count
// and the loop ends with false.
bool CPluginFactory::tryAddRef() {
    uint32 count = refCount.load(std::memory_order_relaxed);
    while (count != 0)
        if (refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
    return false;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (iidEqual(iid, IPluginFactory2::iid) || iidEqual(iid, IPluginFactory::iid) ||
        iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPluginFactory2*>(this);
        addRef();
        return kResultOk;
    }
    return kNoInterface;
}

uint32 CPluginFactory::addRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 CPluginFactory::release() {
    // fetch_sub returns the old count, so 1 gives left == 0. The local copy is what can still be
    // returned after the delete.
    uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 CPluginFactory::countClasses() { return static_cast<int32>(classes.size()); }

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    // With 3 classes, indexes 0 to 2 pass; the check must precede the unchecked vector access
    // below.
    if (info == nullptr || index < 0 || index >= countClasses()) return kInvalidArgument;
    const PClassInfo2& c = classes[index].info;
    std::memcpy(info->cid, c.cid, sizeof(TUID));
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof(info->category));
    std::memcpy(info->name, c.name, sizeof(info->name));
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (info == nullptr || index < 0 || index >= countClasses()) return kInvalidArgument;
    *info = classes[index].info;
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) return kInvalidArgument;
    for (const ClassEntry& entry : classes) {
        if (!iidEqual(entry.info.cid, cid)) continue;
        FUnknown* instance = nullptr;
        try {
            instance = entry.create(entry.context);
        } catch (...) {
            // Any exception, not just a failed allocation, becomes this result, so none crosses
            // into the host.
            return kOutOfMemory;
        }
        if (instance == nullptr) return kOutOfMemory;
        tresult result = instance->queryInterface(iid, obj);
        // Drops the reference from create: after a successful query the caller's own keeps the
        // instance alive, after a failed one nothing here holds it.
        instance->release();
        if (result != kResultOk) {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    return kNoInterface;
}

}  // namespace vexo::vst3
