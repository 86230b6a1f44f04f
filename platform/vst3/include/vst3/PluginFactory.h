// Plug-in factory offering a fixed list of classes, each made by a create function.
#pragma once

#include <atomic>
#include <vector>

#include "vst3/Unknown.h"

namespace Steinberg {

using CreateFunction = FUnknown* (*)(void* context);

class CPluginFactory : public IPluginFactory2 {
public:
    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    bool registerClass(const PClassInfo2& info, CreateFunction create, void* context);

    // Adds a reference unless the count already reached 0 (the object is being destroyed).
    bool tryAddRef();

    // Called by the destructor, so a process-wide pointer to the factory can be cleared.
    void setDestroyHook(void (*hook)(CPluginFactory*)) { destroyHook = hook; }

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override;
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;

private:
    struct ClassEntry {
        PClassInfo2 info;
        CreateFunction create;
        void* context;
    };
    std::atomic<uint32> refCount{1};
    PFactoryInfo factoryInfo;
    std::vector<ClassEntry> classes;
    void (*destroyHook)(CPluginFactory*) = nullptr;
};

}  // namespace Steinberg
