// Plug-in factory offering a fixed list of classes, each made by a create function.
#pragma once

#include <atomic>
#include <vector>

#include "vst3/Unknown.h"

namespace vexo::vst3 {

namespace sb = Steinberg;

using CreateFunction = sb::FUnknown* (*)(void* context);

class CPluginFactory : public sb::IPluginFactory2 {
public:
    explicit CPluginFactory(const sb::PFactoryInfo& info);
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    bool registerClass(const sb::PClassInfo2& info, CreateFunction create, void* context);

    // Adds a reference unless the count already reached 0 (the object is being destroyed).
    bool tryAddRef();

    // Called by the destructor, so a process-wide pointer to the factory can be cleared.
    void setDestroyHook(void (*hook)(CPluginFactory*)) { destroyHook = hook; }

    sb::tresult queryInterface(const sb::TUID iid, void** obj) override;
    sb::uint32 addRef() override;
    sb::uint32 release() override;
    sb::tresult getFactoryInfo(sb::PFactoryInfo* info) override;
    sb::int32 countClasses() override;
    sb::tresult getClassInfo(sb::int32 index, sb::PClassInfo* info) override;
    sb::tresult createInstance(sb::FIDString cid, sb::FIDString iid, void** obj) override;
    sb::tresult getClassInfo2(sb::int32 index, sb::PClassInfo2* info) override;

private:
    struct ClassEntry {
        sb::PClassInfo2 info;
        CreateFunction create;
        void* context;
    };
    std::atomic<sb::uint32> refCount{1};
    sb::PFactoryInfo factoryInfo;
    std::vector<ClassEntry> classes;
    void (*destroyHook)(CPluginFactory*) = nullptr;
};

}  // namespace vexo::vst3
