// Host-side VST3 objects used by the command-line host and the tests.
#include "vst3host/HostObjects.h"

#include <algorithm>
#include <cstring>

#include "vst3/Strings.h"

namespace vexo::vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Shared query for objects with one interface: it accepts that interface's id or FUnknown's. The
// output is nulled before the ids are compared, so a refused query leaves no stale pointer behind.
template <class I>
tresult answer(I* self, const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!iidEqual(iid, I::iid) && !iidEqual(iid, FUnknown::iid)) return kNoInterface;
    *obj = self;
    // The reference belongs to the caller, who must release it.
    self->addRef();
    return kResultOk;
}

}  // namespace

tresult HostApplication::queryInterface(const TUID iid, void** obj) {
    // Checked before the application's own ids because the loop is a different object. The
    // reference is therefore added to the loop, and this object's count does not change.
    if (obj != nullptr && runLoop != nullptr && iidEqual(iid, Linux::IRunLoop::iid)) {
        runLoop->addRef();
        *obj = runLoop;
        return kResultOk;
    }
    return answer<IHostApplication>(this, iid, obj);
}

tresult HostApplication::getName(TChar* out) {
    if (out == nullptr) return kInvalidArgument;
    // 128 is the capacity in characters that the caller's buffer must have.
    widenInto(out, 128, name.c_str());
    return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj) {
    // Nulls the output so that a caller who ignores the result does not pick up an old pointer.
    if (obj != nullptr) *obj = nullptr;
    return kNotImplemented;
}

tresult MemoryStream::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    // FUnknown is reachable through both bases, so one must be chosen. Using the IBStream side
    // each time gives the object a single identity pointer.
    if (iidEqual(iid, IBStream::iid) || iidEqual(iid, FUnknown::iid))
        *obj = static_cast<IBStream*>(this);
    else if (iidEqual(iid, ISizeableStream::iid))
        *obj = static_cast<ISizeableStream*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

// Copies what is left, up to the request and the read limit. With 10 bytes and position 8, a
// request for 4 copies 2 and moves to 10; the next read reports 0 bytes and still succeeds.
tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    // Set before the checks, so a rejected call also reports zero bytes.
    if (numBytesRead != nullptr) *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
    int64 available = std::max<int64>(static_cast<int64>(bytes.size()) - position, 0);
    int64 n = std::min<int64>(numBytes, available);
    if (readLimit >= 0) n = std::min<int64>(n, readLimit);
    // A null buffer is accepted for a zero-byte request, so memcpy must not be reached then.
    if (n > 0) std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
    position += n;
    if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(n);
    return kResultOk;  // a short read still succeeds; the count tells
}

// Overwrites from the position and grows the buffer when needed. With 10 bytes and position 8,
// writing 4 replaces the last 2, and both size and position become 12.
tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten != nullptr) *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
    std::size_t end = static_cast<std::size_t>(position) + static_cast<std::size_t>(numBytes);
    // Only ever grows: a write in the middle keeps the bytes after it.
    if (bytes.size() < end) bytes.resize(end);
    if (numBytes > 0) std::memcpy(bytes.data() + position, buffer, static_cast<std::size_t>(numBytes));
    position = static_cast<int64>(end);
    if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = position;
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(bytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    // Out-of-range targets are clamped rather than refused. With 10 bytes, -3 from the end gives 7
    // and +5 from the end gives 10, so seeking cannot open a gap.
    position = std::clamp<int64>(base + pos, 0, static_cast<int64>(bytes.size()));
    if (result != nullptr) *result = position;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
    if (pos == nullptr) return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult MemoryStream::getStreamSize(int64* size) {
    if (size == nullptr) return kInvalidArgument;
    *size = static_cast<int64>(bytes.size());
    return kResultOk;
}

tresult MemoryStream::setStreamSize(int64 size) {
    if (size < 0) return kInvalidArgument;
    // Growing appends zero bytes; shrinking discards the tail.
    bytes.resize(static_cast<std::size_t>(size));
    // A position past the new end moves back to it, while growth leaves it where it was.
    position = std::min(position, size);
    return kResultOk;
}

tresult ParamValueQueue::queryInterface(const TUID iid, void** obj) {
    return answer<IParamValueQueue>(this, iid, obj);
}

tresult ParamValueQueue::getPoint(int32 index, int32* sampleOffset, ParamValue* value) {
    if (index < 0 || index >= getPointCount() || sampleOffset == nullptr || value == nullptr)
        return kInvalidArgument;
    *sampleOffset = points[static_cast<std::size_t>(index)].first;
    *value = points[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32* index) {
    // A second point at the same offset is kept beside the first, not merged.
    points.emplace_back(sampleOffset, value);
    if (index != nullptr) *index = getPointCount() - 1;
    return kResultOk;
}

tresult ParameterChanges::queryInterface(const TUID iid, void** obj) {
    return answer<IParameterChanges>(this, iid, obj);
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return &queues[static_cast<std::size_t>(index)];
}

// Finds the queue by a linear search or appends an empty one, so repeated calls with one id return
// the same index until clear. The index is optional.
IParamValueQueue* ParameterChanges::addParameterData(const ParamID* id, int32* index) {
    if (id == nullptr) return nullptr;
    for (std::size_t i = 0; i < queues.size(); ++i)
        if (queues[i].getParameterId() == *id) {
            if (index != nullptr) *index = static_cast<int32>(i);
            return &queues[i];
        }
    queues.emplace_back(*id);
    if (index != nullptr) *index = getParameterCount() - 1;
    return &queues.back();
}

void ParameterChanges::add(ParamID id, int32 sampleOffset, ParamValue value) {
    // The result can be used unchecked: null is returned only for a null id pointer, and this one
    // is the address of a parameter.
    addParameterData(&id, nullptr)->addPoint(sampleOffset, value, nullptr);
}

tresult EventList::queryInterface(const TUID iid, void** obj) { return answer<IEventList>(this, iid, obj); }

tresult EventList::getEvent(int32 index, Event* e) {
    if (e == nullptr || index < 0 || index >= getEventCount()) return kInvalidArgument;
    *e = events[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event* e) {
    if (e == nullptr) return kInvalidArgument;
    // Stores a copy, so the caller may reuse its Event structure afterwards.
    events.push_back(*e);
    return kResultOk;
}

}  // namespace vexo::vst3host
