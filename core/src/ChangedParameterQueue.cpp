// Lock-free changed-parameter queue shared between any setParameter thread and the views' timer.
#include "vexo/ChangedParameterQueue.h"

#include <thread>

namespace vexo {

ChangedParameterQueue::ChangedParameterQueue() {
    for (auto& e : entry_) e.store(kNone);
    for (auto& s : slots_) s.store(-1);
}

void ChangedParameterQueue::append(int32_t index) {
    const int32_t slot = reserved_.fetch_add(1);
    if (slot < kSlots) {
        // The entry points at its slot before the slot shows, so a clear that consumes the slot
        // also finds the entry and no stale position survives a restart.
        entry_[index].store(slot + 1);
        slots_[slot].store(index);
    } else {
        entry_[index].store(kOverflow);
        overflow_.fetch_or(1u << index);
    }
}

void ChangedParameterQueue::push(int32_t index) {
    if (index < 0 || index >= kIndices) return;
    int32_t e = entry_[index].load();
    while (true) {
        // An entry being written, waiting in overflow, or not yet seen covers this change: the
        // reader reads the value after it reads the entry.
        if (e == kClaimed || e == kOverflow) return;
        if (e > 0 && e - 1 >= seenUpTo_.load()) return;
        if (entry_[index].compare_exchange_weak(e, kClaimed)) break;
    }
    append(index);
}

int32_t ChangedParameterQueue::published(int32_t from, int32_t end) const {
    int32_t n = from;
    while (n < end && slots_[n].load() >= 0) ++n;
    return n;
}

int32_t ChangedParameterQueue::count() {
    int32_t end = reserved_.load();
    if (end > kSlots) end = kSlots;
    const int32_t n = published(head_, end);
    if (n > seenUpTo_.load()) seenUpTo_.store(n);
    counted_ = true;
    return n - head_;
}

const int32_t* ChangedParameterQueue::data() const {
    // std::atomic<int32_t> has the layout of int32_t; entries below count() are fully written.
    return reinterpret_cast<const int32_t*>(&slots_[head_]);
}

void ChangedParameterQueue::clear() {
    if (!counted_) {
        // Empty everything queued so far: wait for writers that reserved a slot (they never wait,
        // so this is brief) and treat all as seen.
        int32_t end = reserved_.load();
        if (end > kSlots) end = kSlots;
        for (int32_t i = head_; i < end; ++i)
            while (slots_[i].load() < 0) std::this_thread::yield();
        seenUpTo_.store(end);
    }
    counted_ = false;
    const int32_t seen = seenUpTo_.load();
    for (int32_t i = head_; i < seen; ++i) {
        const int32_t index = slots_[i].load();
        int32_t expected = i + 1;
        entry_[index].compare_exchange_strong(expected, kNone);  // unless re-queued meanwhile
    }
    head_ = seen;

    int32_t reserved = reserved_.load();
    const int32_t end = reserved < kSlots ? reserved : kSlots;
    if (head_ < end) return;  // unseen entries remain; restart at a later clear
    // Every slot is consumed: start again at slot 0 unless a writer reserved one meanwhile.
    for (int32_t i = 0; i < end; ++i) slots_[i].store(-1);
    seenUpTo_.store(0);
    if (!reserved_.compare_exchange_strong(reserved, 0)) {
        seenUpTo_.store(head_);
        return;
    }
    head_ = 0;
    uint32_t waiting = overflow_.exchange(0);
    for (int32_t index = 0; waiting; ++index, waiting >>= 1)
        if (waiting & 1u) append(index);
}

}  // namespace vexo
