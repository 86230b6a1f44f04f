// The VST3 editor view base: reference counting, interface queries and the default answers.
#include "PluginView.h"

namespace vexo::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

CPluginView::CPluginView(const ViewRect* r) {
    if (r != nullptr) rect = *r;
}

// The out pointer is cleared before the id check, so an unknown interface leaves null there. A
// match adds a reference that the caller must give back with release.
tresult CPluginView::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!iidEqual(iid, IPlugView::iid) && !iidEqual(iid, FUnknown::iid)) return kNoInterface;
    addRef();
    *obj = static_cast<IPlugView*>(this);
    return kResultOk;
}

uint32 CPluginView::addRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 CPluginView::release() {
    // fetch_sub returns the count from before, hence the - 1: the creator's single reference gives
    // 1 - 1 = 0 and the view is deleted. The result is kept in a local because the object may be
    // gone when it is returned.
    const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

tresult CPluginView::isPlatformTypeSupported(FIDString) { return kNotImplemented; }

tresult CPluginView::attached(void* parent, FIDString) {
    // The parent is stored before the hook runs, so attachedToParent can already read it through
    // getSystemWindow.
    systemWindow = parent;
    attachedToParent();
    return kResultOk;
}

tresult CPluginView::removed() {
    // The parent is cleared first, so getSystemWindow gives null inside removedFromParent.
    systemWindow = nullptr;
    removedFromParent();
    return kResultOk;
}

// kResultFalse tells the host that the view did not use the event.
tresult CPluginView::onWheel(float) { return kResultFalse; }
tresult CPluginView::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult CPluginView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult CPluginView::getSize(ViewRect* size) {
    if (size == nullptr) return kInvalidArgument;
    *size = rect;
    return kResultTrue;
}

tresult CPluginView::onSize(ViewRect* newSize) {
    // A null rectangle keeps the old size and still reports success.
    if (newSize != nullptr) rect = *newSize;
    return kResultOk;
}

tresult CPluginView::onFocus(TBool) { return kResultFalse; }

tresult CPluginView::setFrame(IPlugFrame* frame) {
    plugFrame = frame;
    return kResultTrue;
}

tresult CPluginView::canResize() { return kResultFalse; }
tresult CPluginView::checkSizeConstraint(ViewRect*) { return kResultFalse; }

}  // namespace vexo::vst3
