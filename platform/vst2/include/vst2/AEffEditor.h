// Base of a VST 2.4 plug-in editor: the effect's window operations that the dispatcher calls.
#pragma once

#include "vst2/Records.h"

class AudioEffect;

// The effect owns its editor (AudioEffect::setEditor). Every operation runs on the thread the
// host uses for its editor calls.
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }

    // effEditGetRect: point *rect at a rectangle that stays valid after the call and answer
    // true; rect may be null.
    virtual bool getRect(ERect** rect) {
        if (rect != nullptr) *rect = nullptr;
        return false;
    }
    // effEditOpen: ptr is the host's parent window (an X11 Window id on Linux, an NSView on macOS).
    virtual bool open(void* ptr) {
        systemWindow = ptr;
        return true;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}

    // effEditKeyDown/Up; true when the editor used the key.
    virtual bool onKeyDown(VstKeyCode&) { return false; }
    virtual bool onKeyUp(VstKeyCode&) { return false; }
    virtual bool onWheel(float) { return false; }
    virtual bool setKnobMode(VstInt32) { return false; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
