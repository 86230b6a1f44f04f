// Base of a VST3 editor view: the reference count, the view rectangle, the parent window and the
// host's IPlugFrame, with the answers a view gives when it does not say otherwise.
#pragma once

#include <atomic>

#include "vst3/Interfaces.h"

namespace vexo::vst3 {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

// Slot order after IPlugView: the destructor, then attachedToParent and removedFromParent.
class CPluginView : public vst::IPlugView {
public:
    // A null rectangle starts all zero. The reference count starts at 1, the creator's.
    explicit CPluginView(const vst::ViewRect* rect = nullptr);
    virtual ~CPluginView() = default;
    CPluginView(const CPluginView&) = delete;
    CPluginView& operator=(const CPluginView&) = delete;

    // FUnknown: IPlugView and FUnknown; the last release deletes the view.
    sb::tresult queryInterface(const sb::TUID iid, void** obj) override;
    sb::uint32 addRef() override;
    sb::uint32 release() override;

    // IPlugView
    sb::tresult isPlatformTypeSupported(sb::FIDString type) override;
    // Keeps the parent and calls attachedToParent.
    sb::tresult attached(void* parent, sb::FIDString type) override;
    // Forgets the parent and calls removedFromParent.
    sb::tresult removed() override;
    sb::tresult onWheel(float distance) override;
    sb::tresult onKeyDown(sb::char16 key, sb::int16 keyCode, sb::int16 modifiers) override;
    sb::tresult onKeyUp(sb::char16 key, sb::int16 keyCode, sb::int16 modifiers) override;
    sb::tresult getSize(vst::ViewRect* size) override;    // copies the rectangle
    sb::tresult onSize(vst::ViewRect* newSize) override;  // stores the rectangle
    sb::tresult onFocus(sb::TBool state) override;
    sb::tresult setFrame(vst::IPlugFrame* frame) override;  // keeps the host's frame (not counted)
    sb::tresult canResize() override;
    sb::tresult checkSizeConstraint(vst::ViewRect* rect) override;

    virtual void attachedToParent() {}
    virtual void removedFromParent() {}

    const vst::ViewRect& getRect() const { return rect; }
    void* getSystemWindow() const { return systemWindow; }
    vst::IPlugFrame* getFrame() const { return plugFrame; }

protected:
    vst::ViewRect rect{};
    void* systemWindow = nullptr;
    vst::IPlugFrame* plugFrame = nullptr;

private:
    std::atomic<sb::uint32> refCount{1};
};

}  // namespace vexo::vst3
