// The base of every component object: its instance, the version, the close request, and the
// exception conventions with which the SDK reports errors out of its operations.
#pragma once

#include <new>

#include "audiotoolbox/AudioComponent.h"
#include "audiotoolbox/CoreAudioTypes.h"

// Errors leave SDK operations as exceptions of type OSStatus; the entry point turns them back.
#define COMPONENT_THROW(err) throw static_cast<OSStatus>(err)

// The guard an entry point wraps around its work: an allocation failure gives memFullErr, an
// OSStatus or OSErr its value, anything else -1.
#define COMPONENT_CATCH               \
    catch (const std::bad_alloc&) {   \
        result = kAudio_MemFullError; \
    }                                 \
    catch (OSStatus err) {            \
        result = err;                 \
    }                                 \
    catch (OSErr err) {               \
        result = err;                 \
    }                                 \
    catch (...) {                     \
        result = -1;                  \
    }

class ComponentBase {
public:
    explicit ComponentBase(AudioComponentInstance inInstance) : mComponentInstance(inInstance) {}
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // Runs after construction, once the object's own constructor has finished.
    virtual void PostConstructor() {}
    // Runs before deletion on the close request, while the object is still whole.
    virtual void PreDestructor() {}
    virtual OSStatus Version() { return 0x00010000; }

    AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }
    // Zero fields when the instance belongs to no registered component.
    AudioComponentDescription GetComponentDescription() const;

    // Serves the close, version and can-do requests; any other selector is badComponentSelector.
    // The close deletes `This`.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, ComponentBase* This);

protected:
    AudioComponentInstance mComponentInstance;
};

// The usual entry point of a component class: the open request makes and stores the object,
// every other request goes to the class's dispatcher; all inside COMPONENT_CATCH.
template <class Class>
class ComponentEntryPoint {
public:
    static OSStatus Dispatch(ComponentParameters* params, Class* obj) {
        OSStatus result = noErr;
        try {
            if (params->what == kComponentOpenSelect) {
                ComponentInstance ci = reinterpret_cast<ComponentInstance>(params->params[0]);
                Class* made = new Class(ci);
                try {
                    made->PostConstructor();
                } catch (...) {
                    delete made;
                    throw;
                }
                SetComponentInstanceStorage(ci, reinterpret_cast<Handle>(made));
            } else {
                result = Class::ComponentEntryDispatch(params, obj);
            }
        }
        COMPONENT_CATCH
        return result;
    }
};
