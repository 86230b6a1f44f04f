// The Component Manager. Components live until process exit (an entry point may still be called
// from a late close); instances are identifiers into a fixed table of slots, each carrying a
// generation, so a closed instance is told apart from a reused slot and looked up without a lock.
#include <memory>
#include <mutex>
#include <vector>

#include "ComponentRegistry.h"
#include "audiotoolbox/AudioComponent.h"
#include "audiotoolbox/ComponentRequest.h"
#include "audiotoolbox/ToolboxControl.h"

namespace vexo::toolbox {
namespace {

// Bounds how many instances can be open at once over all components. It has to stay below 65536,
// since the slot index plus one is packed into the low 16 bits of an identifier.
constexpr size_t kSlots = 4096;

// The component and storage fields keep their old values after a close, so they mean something
// only while id is non-zero and equal to the identifier being looked up.
struct Slot {
    std::atomic<UInt64> id{0};  // 0 while free
    std::atomic<ComponentRecord*> component{nullptr};
    std::atomic<Handle> storage{nullptr};
};

struct Tables {
    std::mutex lock;  // guards changes: components, slot allocation
    std::vector<std::unique_ptr<ComponentRecord>> components;
    Slot slots[kSlots];
    // Guarded by the lock and shared by all slots, so each allocation gets a new number whichever
    // slot it lands in.
    UInt64 generation = 0;
    std::atomic<int> open{0};
};

// Never destroyed: a static's destructor may still close instances at exit.
Tables& tables() {
    static Tables* t = new Tables;
    return *t;
}

UInt64 idOf(ComponentInstance ci) { return static_cast<UInt64>(reinterpret_cast<uintptr_t>(ci)); }

// Splits the identifier: 0x30002 is generation 3 in slot index 1. Low bits of zero wrap to a huge
// index and fail the range check. The full identifier must then equal the slot's, which turns away
// one left from an earlier use of the slot.
Slot* slotOf(ComponentInstance ci) {
    const UInt64 id = idOf(ci);
    const UInt64 index = (id & 0xFFFF) - 1;
    if (id == 0 || index >= kSlots) return nullptr;
    Slot& s = tables().slots[index];
    return s.id.load(std::memory_order_acquire) == id ? &s : nullptr;
}

// A zero type, subtype or manufacturer in the wanted description matches anything. Flags are
// compared only in the bits of the mask: with mask 2 and wanted flags 2, a component with flags 6
// matches, and one with flags 4 does not.
bool matches(const ComponentDescription& have, const ComponentDescription& want) {
    auto field = [](OSType h, OSType w) { return w == 0 || h == w; };
    return field(have.componentType, want.componentType) &&
           field(have.componentSubType, want.componentSubType) &&
           field(have.componentManufacturer, want.componentManufacturer) &&
           (have.componentFlags & want.componentFlagsMask) == (want.componentFlags & want.componentFlagsMask);
}

// Takes the first free slot and returns null when all are in use. It sends no request to the
// component; openInstance does that.
ComponentInstance allocate(ComponentRecord* c) {
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    for (size_t i = 0; i < kSlots; ++i) {
        Slot& s = t.slots[i];
        if (s.id.load(std::memory_order_relaxed) != 0) continue;
        // The first allocation in slot 0 gives 0x10001. If that is closed and the slot is taken by
        // the next allocation, the identifier is 0x20001, so the old one no longer matches.
        const UInt64 id = (++t.generation << 16) | (i + 1);
        s.component.store(c, std::memory_order_relaxed);
        s.storage.store(nullptr, std::memory_order_relaxed);
        // Stored last with release order: a lock-free reader that sees this identifier also sees
        // the component and the cleared storage written above.
        s.id.store(id, std::memory_order_release);
        c->instances.fetch_add(1);
        t.open.fetch_add(1);
        return reinterpret_cast<ComponentInstance>(static_cast<uintptr_t>(id));
    }
    return nullptr;
}

void release(ComponentInstance ci) {
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    // Looked up under the lock, so when two threads release the same instance only the first finds
    // it and the counts drop once.
    Slot* s = slotOf(ci);
    if (s == nullptr) return;
    s->component.load()->instances.fetch_sub(1);
    s->id.store(0, std::memory_order_release);
    t.open.fetch_sub(1);
}

}  // namespace

// The output may already be filled in when this returns false, so callers must use it only after
// true.
bool lookUpInstance(ComponentInstance ci, InstanceView* out) {
    Slot* s = slotOf(ci);
    if (s == nullptr) return false;
    out->component = s->component.load(std::memory_order_acquire);
    out->storage = s->storage.load(std::memory_order_acquire);
    // The slot may have been freed between the reads; check the identifier once more.
    return s->id.load(std::memory_order_acquire) == idOf(ci);
}

// Walks in registration order, starting just past the given component. That one may have been
// unregistered since, because its record stays in the table; a pointer not in the table yields
// null.
ComponentRecord* findComponent(ComponentRecord* after, const ComponentDescription* looking) {
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    bool passed = after == nullptr;
    for (auto& c : t.components) {
        if (!passed) {
            passed = c.get() == after;
            continue;
        }
        if (c->registered && (looking == nullptr || matches(c->description, *looking))) return c.get();
    }
    return nullptr;
}

// Compares addresses before reading the record, so an arbitrary pointer is answered with false and
// never dereferenced.
bool isRegistered(ComponentRecord* c) {
    if (c == nullptr) return false;
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    for (auto& r : t.components)
        if (r.get() == c) return r->registered;
    return false;
}

ComponentResult openInstance(ComponentRecord* c, ComponentInstance* out) {
    if (out != nullptr) *out = nullptr;
    if (out == nullptr) return paramErr;
    if (!isRegistered(c)) return invalidComponentID;
    // The slot is taken before the open request so that the entry point can already store its
    // storage under this identifier. The table lock is not held during the call, as it is not
    // recursive and the component may open or look up others.
    ComponentInstance ci = allocate(c);
    if (ci == nullptr) return memFullErr;
    components::Request open(kComponentOpenSelect, ci, ci);
    const ComponentResult result = c->entry(open.parameters(), nullptr);
    if (result != noErr) {
        // A refused open leaves nothing behind; the component has released what it made.
        release(ci);
        return result;
    }
    *out = ci;
    return noErr;
}

ComponentResult closeInstance(ComponentInstance ci) {
    InstanceView v;
    if (!lookUpInstance(ci, &v)) return badComponentInstance;
    components::Request close(kComponentCloseSelect, ci, ci);
    // The instance stays valid while the component handles the close, and its slot is freed
    // afterwards even if the component returns an error.
    const ComponentResult result = v.component->entry(close.parameters(), v.storage);
    release(ci);
    return result;
}

void setInstanceStorage(ComponentInstance ci, Handle storage) {
    if (Slot* s = slotOf(ci)) s->storage.store(storage, std::memory_order_release);
}

// Gives an identifier without sending an open request. Its counterpart disposeComponentInstance
// likewise frees the slot without a close request.
ComponentInstance newComponentInstance(Component component) {
    return isRegistered(component) ? allocate(component) : nullptr;
}

void disposeComponentInstance(ComponentInstance instance) { release(instance); }

int openComponentInstanceCount() { return tables().open.load(); }

}  // namespace vexo::toolbox

using namespace vexo::toolbox;

Component RegisterComponent(ComponentDescription* cd, ComponentRoutineUPP componentEntryPoint, SInt16 global,
                            Handle componentName, Handle, Handle) {
    if (cd == nullptr || componentEntryPoint == nullptr || global != 0) return nullptr;
    auto c = std::make_unique<ComponentRecord>();
    c->description = *cd;
    c->entry = componentEntryPoint;
    if (componentName != nullptr && *componentName != nullptr) {
        // The name is a Pascal string behind a handle: the first byte is the length, so the bytes
        // 3, A, B, C give "ABC".
        const unsigned char* p = reinterpret_cast<const unsigned char*>(*componentName);
        c->name.assign(reinterpret_cast<const char*>(p + 1), p[0]);
    }
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    t.components.push_back(std::move(c));
    // The pointer stays valid as the vector grows, because the vector moves only the owning
    // pointers and not the records.
    return t.components.back().get();
}

OSErr UnregisterComponent(Component aComponent) {
    if (!isRegistered(aComponent)) return invalidComponentID;
    if (aComponent->instances.load() > 0) return validInstancesExist;
    // The record is only flagged, which hides it from searches and new opens while pointers held
    // by callers stay valid.
    aComponent->registered = false;
    return noErr;
}

Component FindNextComponent(Component aComponent, ComponentDescription* looking) {
    return findComponent(aComponent, looking);
}

long CountComponents(ComponentDescription* looking) {
    long n = 0;
    // Each step takes the lock anew and rescans from the front, so a registration made meanwhile
    // can change the count.
    for (Component c = findComponent(nullptr, looking); c != nullptr; c = findComponent(c, looking)) ++n;
    return n;
}

OSErr GetComponentInfo(Component aComponent, ComponentDescription* cd, Handle, Handle, Handle) {
    if (!isRegistered(aComponent)) return invalidComponentID;
    if (cd != nullptr) *cd = aComponent->description;
    return noErr;
}

OSErr OpenAComponent(Component aComponent, ComponentInstance* ci) {
    return static_cast<OSErr>(openInstance(aComponent, ci));
}

// The error code is dropped; openInstance leaves the identifier null on failure, and that is the
// caller's only sign.
ComponentInstance OpenComponent(Component aComponent) {
    ComponentInstance ci = nullptr;
    openInstance(aComponent, &ci);
    return ci;
}

OSErr CloseComponent(ComponentInstance aComponentInstance) {
    return static_cast<OSErr>(closeInstance(aComponentInstance));
}

Handle GetComponentInstanceStorage(ComponentInstance aComponentInstance) {
    InstanceView v;
    return lookUpInstance(aComponentInstance, &v) ? v.storage : nullptr;
}

void SetComponentInstanceStorage(ComponentInstance aComponentInstance, Handle theStorage) {
    setInstanceStorage(aComponentInstance, theStorage);
}

// The target instance is read from the request itself. The entry point runs with no table lock
// held, so it may dispatch further requests.
ComponentResult CallComponentDispatch(ComponentParameters* cp) {
    if (cp == nullptr) return paramErr;
    InstanceView v;
    if (!lookUpInstance(vexo::components::requestInstance(cp), &v)) return badComponentInstance;
    return v.component->entry(cp, v.storage);
}

// Goes through the ordinary dispatch, so a closed instance yields badComponentInstance in place of
// a version.
long GetComponentVersion(ComponentInstance aComponentInstance) {
    vexo::components::Request r(kComponentVersionSelect, aComponentInstance);
    return CallComponentDispatch(r.parameters());
}

long ComponentFunctionImplemented(ComponentInstance ci, SInt16 ftnNumber) {
    vexo::components::Request r(kComponentCanDoSelect, ci, ftnNumber);
    return CallComponentDispatch(r.parameters());
}
