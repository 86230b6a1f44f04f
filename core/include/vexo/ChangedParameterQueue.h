// Lock-free queue of changed parameter indices: written from any thread, read and cleared by the views.
#pragma once

#include <atomic>
#include <cstdint>

namespace vexo {

// Writers never wait. The reader (the views' timer, one thread) sees a prefix of fully written
// entries; clearing removes what was queued so far and keeps later entries, so no index is lost.
class ChangedParameterQueue {
public:
    static constexpr int32_t kIndices = 32;
    static constexpr int32_t kSlots = 64;

    ChangedParameterQueue();

    // Queues the index unless it is queued already; any thread, no lock.
    void push(int32_t index);
    // Number of entries readable through data(); reader thread only.
    int32_t count() const;
    const int32_t* data() const;
    // Removes the entries queued so far; reader thread only.
    void clear();

private:
    std::atomic<uint8_t> queued_[kIndices];
    std::atomic<int32_t> slots_[kSlots];  // -1 until written
    std::atomic<int32_t> reserved_{0};
    std::atomic<uint32_t> overflow_{0};   // indices that found no slot, re-queued by clear()
    int32_t head_ = 0;
};

static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free);

}  // namespace vexo
