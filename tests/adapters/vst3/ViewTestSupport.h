// What the VST3 editor view tests share: a recording IPlugFrame, and (from the test support) the
// editor factory handing out recording editors and a host window on the stand-ins.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "FakeGui.h"
#include "HostWindow.h"
#include "appkit/AppKit.h"
#include "vst3/Interfaces.h"
#include "vst3host/HostObjects.h"

namespace vexo::testing {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

class RecordingFrame : public vst::IPlugFrame {
public:
    sb::tresult queryInterface(const sb::TUID iid, void** obj) override {
        if (obj == nullptr) return sb::kInvalidArgument;
        *obj = nullptr;
        if (!sb::iidEqual(iid, vst::IPlugFrame::iid) && !sb::iidEqual(iid, sb::FUnknown::iid))
            return sb::kNoInterface;
        *obj = this;
        addRef();
        return sb::kResultOk;
    }
    sb::uint32 addRef() override { return refs.add(); }
    sb::uint32 release() override { return refs.drop(); }
    sb::tresult resizeView(vst::IPlugView* view, vst::ViewRect* rect) override {
        resized.push_back(*rect);
        if (view != nullptr) view->onSize(rect);
        return sb::kResultOk;
    }
    std::vector<vst::ViewRect> resized;

private:
    vst3host::HostRefCount refs;
};

inline bool sameRect(const vst::ViewRect& r, sb::int32 width, sb::int32 height) {
    return r.left == 0 && r.top == 0 && r.right == width && r.bottom == height;
}

}  // namespace vexo::testing
