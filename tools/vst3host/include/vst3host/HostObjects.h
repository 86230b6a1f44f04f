// Host-side VST3 objects: application context, memory stream, parameter changes and event list.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vst3/Interfaces.h"

namespace vexo::vst3host {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

// Objects the host owns by value: references are counted (so tests can check that the plug-in
// gives back what it took) but never delete the object.
class HostRefCount {
public:
    sb::uint32 add() { return ++count; }
    sb::uint32 drop() { return --count; }
    sb::uint32 value() const { return count.load(); }

private:
    // Starts at one for the owner's own reference, so a plug-in that has released everything it
    // took brings the value back to 1, not 0.
    std::atomic<sb::uint32> count{1};
};

// The context passed to a plug-in's initialize. It answers for itself and, through queryInterface,
// can hand out a separate run loop object.
class HostApplication : public vst::IHostApplication {
public:
    explicit HostApplication(std::string name = "vexo-host") : name(std::move(name)) {}
    sb::tresult queryInterface(const sb::TUID iid, void** obj) override;
    sb::uint32 addRef() override { return refs.add(); }
    sb::uint32 release() override { return refs.drop(); }
    // Needs room for 128 characters at out.
    sb::tresult getName(sb::TChar* out) override;
    sb::tresult createInstance(sb::TUID, sb::TUID, void** obj) override;

    // Also answers IRunLoop when one is set.
    void setRunLoop(sb::Linux::IRunLoop* loop) { runLoop = loop; }
    sb::uint32 references() const { return refs.value(); }

private:
    std::string name;
    // Not owned, and setRunLoop takes no reference, so the loop must outlive its use here. While
    // this is null, a query for IRunLoop ends in kNoInterface.
    sb::Linux::IRunLoop* runLoop = nullptr;
    HostRefCount refs;
};

// A growable byte buffer behind both stream interfaces. Reads and writes share one position, so
// bytes just written can be read back only after a rewind or seek. Both bases share the single
// reference count.
class MemoryStream : public sb::IBStream, public sb::ISizeableStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}

    sb::tresult queryInterface(const sb::TUID iid, void** obj) override;
    sb::uint32 addRef() override { return refs.add(); }
    sb::uint32 release() override { return refs.drop(); }
    sb::tresult read(void* buffer, sb::int32 numBytes, sb::int32* numBytesRead) override;
    sb::tresult write(void* buffer, sb::int32 numBytes, sb::int32* numBytesWritten) override;
    sb::tresult seek(sb::int64 pos, sb::int32 mode, sb::int64* result) override;
    sb::tresult tell(sb::int64* pos) override;
    sb::tresult getStreamSize(sb::int64* size) override;
    sb::tresult setStreamSize(sb::int64 size) override;

    const std::vector<std::uint8_t>& data() const { return bytes; }
    // Moves only the position; the bytes and the read limit stay.
    void rewind() { position = 0; }
    // Limits every read to this many bytes while still reporting success, as some hosts do.
    void setShortReads(sb::int32 limit) { readLimit = limit; }

private:
    std::vector<std::uint8_t> bytes;
    // Stays between 0 and bytes.size(): seek clamps it, write extends the buffer up to it, and
    // setStreamSize pulls it back after a cut. The pointer arithmetic in read and write relies on
    // this.
    sb::int64 position = 0;
    // Negative means no limit; 0 makes each read deliver nothing and still succeed.
    sb::int32 readLimit = -1;
    HostRefCount refs;
};

// The points of one parameter, kept in the order they were added; nothing here sorts them by
// offset.
class ParamValueQueue final : public vst::IParamValueQueue {
public:
    explicit ParamValueQueue(vst::ParamID id = 0) : id(id) {}
    sb::tresult queryInterface(const sb::TUID iid, void** obj) override;
    // A constant, as the queue lives by value inside its owner's vector and references have no say
    // in its lifetime.
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    vst::ParamID getParameterId() override { return id; }
    sb::int32 getPointCount() override { return static_cast<sb::int32>(points.size()); }
    sb::tresult getPoint(sb::int32 index, sb::int32* sampleOffset, vst::ParamValue* value) override;
    sb::tresult addPoint(sb::int32 sampleOffset, vst::ParamValue value, sb::int32* index) override;

private:
    vst::ParamID id;
    // Sample offset first, value second.
    std::vector<std::pair<sb::int32, vst::ParamValue>> points;
};

// Holds at most one queue per parameter id, since addParameterData looks for an existing one
// before it appends.
class ParameterChanges final : public vst::IParameterChanges {
public:
    sb::tresult queryInterface(const sb::TUID iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    sb::int32 getParameterCount() override { return static_cast<sb::int32>(queues.size()); }
    vst::IParamValueQueue* getParameterData(sb::int32 index) override;
    vst::IParamValueQueue* addParameterData(const vst::ParamID* id, sb::int32* index) override;

    // Adds one point to the queue of `id`, making the queue when needed.
    void add(vst::ParamID id, sb::int32 sampleOffset, vst::ParamValue value);
    // Removes the queues themselves, not just their points, so queue pointers obtained earlier are
    // no longer valid.
    void clear() { queues.clear(); }

private:
    // Stored by value: growth may move the queues, so a pointer to one holds only until another
    // queue is added or the list is cleared.
    std::vector<ParamValueQueue> queues;
};

// Keeps copies of events in the order of the addEvent calls, without sorting them.
class EventList final : public vst::IEventList {
public:
    sb::tresult queryInterface(const sb::TUID iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    sb::int32 getEventCount() override { return static_cast<sb::int32>(events.size()); }
    sb::tresult getEvent(sb::int32 index, vst::Event* e) override;
    sb::tresult addEvent(vst::Event* e) override;
    void clear() { events.clear(); }

private:
    std::vector<vst::Event> events;
};

}  // namespace vexo::vst3host
