// Lock-free changed-parameter queue shared between any setParameter thread and the views' timer.
#include "vexo/ChangedParameterQueue.h"

#include <thread>

namespace vexo {

ChangedParameterQueue::ChangedParameterQueue() {
    for (auto& q : queued_) q.store(0, std::memory_order_relaxed);
    for (auto& s : slots_) s.store(-1, std::memory_order_relaxed);
}

void ChangedParameterQueue::push(int32_t index) {
    if (index < 0 || index >= kIndices) return;
    if (queued_[index].exchange(1, std::memory_order_acq_rel)) return;
    const int32_t slot = reserved_.fetch_add(1, std::memory_order_acq_rel);
    if (slot < kSlots)
        slots_[slot].store(index, std::memory_order_release);
    else
        overflow_.fetch_or(1u << index, std::memory_order_acq_rel);
}

int32_t ChangedParameterQueue::count() const {
    int32_t end = reserved_.load(std::memory_order_acquire);
    if (end > kSlots) end = kSlots;
    int32_t n = head_;
    while (n < end && slots_[n].load(std::memory_order_acquire) >= 0) ++n;
    return n - head_;
}

const int32_t* ChangedParameterQueue::data() const {
    // std::atomic<int32_t> has the layout of int32_t; entries below count() are fully written.
    return reinterpret_cast<const int32_t*>(&slots_[head_]);
}

void ChangedParameterQueue::clear() {
    int32_t reserved = reserved_.load(std::memory_order_acquire);
    const int32_t end = reserved < kSlots ? reserved : kSlots;
    for (int32_t i = head_; i < end; ++i) {
        // A writer that has reserved a slot is about to fill it; it never waits, so this is brief.
        int32_t index;
        while ((index = slots_[i].load(std::memory_order_acquire)) < 0) std::this_thread::yield();
        queued_[index].store(0, std::memory_order_release);
    }
    head_ = end;
    for (int32_t i = 0; i < end; ++i) slots_[i].store(-1, std::memory_order_relaxed);
    // Restart at slot 0 only when no writer has reserved a slot since; otherwise the newer
    // entries stay visible after head_ and a later clear restarts.
    if (!reserved_.compare_exchange_strong(reserved, 0, std::memory_order_acq_rel)) return;
    head_ = 0;
    uint32_t lost = overflow_.exchange(0, std::memory_order_acq_rel);
    for (int32_t index = 0; lost; ++index, lost >>= 1) {
        if (!(lost & 1u)) continue;
        const int32_t slot = reserved_.fetch_add(1, std::memory_order_acq_rel);
        if (slot < kSlots)
            slots_[slot].store(index, std::memory_order_release);
        else
            overflow_.fetch_or(1u << index, std::memory_order_acq_rel);
    }
}

}  // namespace vexo
