// The Component Manager's tables, shared by its calls and the Audio Component calls.
#pragma once

#include <atomic>
#include <string>

#include "audiotoolbox/Components.h"

struct ComponentRecord {
    ComponentDescription description;
    ComponentRoutineUPP entry;
    std::string name;
    std::atomic<bool> registered{true};
    std::atomic<int> instances{0};
};

namespace vexo::toolbox {

// What a live instance identifier leads to.
struct InstanceView {
    ComponentRecord* component = nullptr;
    Handle storage = nullptr;
};

// Without taking a lock; false for a closed or unknown instance.
bool lookUpInstance(ComponentInstance ci, InstanceView* out);
// The registered component at or after `after` (null: from the start) that matches.
ComponentRecord* findComponent(ComponentRecord* after, const ComponentDescription* looking);
bool isRegistered(ComponentRecord* c);
// Makes an instance and sends it the open request; the full result of the open.
ComponentResult openInstance(ComponentRecord* c, ComponentInstance* out);
ComponentResult closeInstance(ComponentInstance ci);
void setInstanceStorage(ComponentInstance ci, Handle storage);

}  // namespace vexo::toolbox
