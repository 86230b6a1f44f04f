// The Cocoa view factory that kAudioUnitProperty_CocoaUI names: registered by name for the host,
// it makes a unit's view from the unit's private properties; and the view layer the bundle's
// entry gives every adapter.
#include <cstring>

#include "AUCocoaView.h"
#include "AUWrapper.h"
#include "corefoundation/CFString.h"
#include "corefoundation/CFURL.h"
#include "vexo/PluginGuiInterface.h"
#include "vexo/ProductIdentity.h"

namespace {

NSObject* allocateFactory() { return new VexoLimiterCocoaViewFactory(); }

// The class the host finds by name while the bundle is loaded.
const standin::ClassRegistration factoryRegistration("VexoLimiterCocoaViewFactory", &allocateFactory);

// One pointer-sized private property of the unit; null when the unit does not give it.
template <class T>
T* privatePointer(AudioUnit unit, AudioUnitPropertyID id) {
    T* value = nullptr;
    UInt32 size = sizeof value;
    if (AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, &value, &size) != noErr ||
        size != sizeof value)
        return nullptr;
    return value;
}

CFStringRef newCFString(const NSString& text) {
    return CFStringCreateWithCString(nullptr, text.UTF8String(), kCFStringEncodingUTF8);
}

}  // namespace

Class VexoLimiterCocoaViewFactory::factoryClass() { return factoryRegistration.registeredClass(); }

NSString VexoLimiterCocoaViewFactory::description() {
    return NSString((std::string(vexo::kProductName) + " (Cocoa)").c_str());
}

NSView* VexoLimiterCocoaViewFactory::uiViewForAudioUnit(AudioUnit unit, NSSize) {
    auto* plugin = privatePointer<vexo::PluginInterface>(unit, vexo::au::kAudioUnitProperty_PluginInterface);
    if (plugin == nullptr) return nullptr;
    auto* adapter = privatePointer<vexo::au::AUWrapper>(unit, vexo::au::kAudioUnitProperty_Wrapper);
    if (adapter == nullptr) return nullptr;
    auto* view = new VexoLimiterCocoaView();
    return objc_autorelease(view->initWithPlugin(plugin, adapter));
}

namespace vexo::au {

// The bundle that holds this image's factory class, as a file URL, and the class's name.
bool cocoaViewInfo(AudioUnitCocoaViewInfo* out) {
    const Class factory = VexoLimiterCocoaViewFactory::factoryClass();
    if (out == nullptr) return true;
    auto* pool = new NSAutoreleasePool();
    CFURLRef location = nullptr;
    CFStringRef name = nullptr;
    if (NSBundle* bundle = NSBundle::bundleForClass(factory)) {
        if (CFStringRef path = newCFString(bundle->bundlePath())) {
            location = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
            CFRelease(path);
        }
        name = newCFString(NSStringFromClass(factory));
    }
    pool->release();
    if (location == nullptr || name == nullptr) {
        if (location != nullptr) CFRelease(location);
        if (name != nullptr) CFRelease(name);
        return false;
    }
    out->mCocoaAUViewBundleLocation = location;
    out->mCocoaAUViewClass[0] = name;
    return true;
}

const AUViewLayer kCocoaViewLayer{&viewsAdapterCreated, &viewsAdapterDestroyed, &cocoaViewInfo,
                                  &newPluginGui};

}  // namespace vexo::au
