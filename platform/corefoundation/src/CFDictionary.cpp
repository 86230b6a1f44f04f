// Dictionaries as a vector of entries with their key hashes: state and preset dictionaries hold a
// handful of keys, where a scan beats a hash table; entries keep insertion order.
#include <vector>

#include "CFCallbacks.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFString.h"

using vexo::cf::ElementCallbacks;

namespace {

// Maps keys to values by scanning a vector of entries, with separate call-backs for keys and for
// values. The adding, setting and replacing functions all go through set, whose two flags choose
// what happens to absent and present keys; creation and copying use it too, which keeps keys
// unique. Lookups go through find, and remove and clear return what set took. As in the arrays,
// references are resolved by a type check first, and changes need a mutable dictionary.
const void* copyStringKey(CFAllocatorRef, const void* key) {
    // A non-string key is kept by retaining it, as the platform does.
    if (CFGetTypeID(key) == CFStringGetTypeID())
        return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key));
    return CFRetain(key);
}

}  // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, vexo::cf::typeRetain, vexo::cf::typeRelease, nullptr, vexo::cf::typeEqual, vexo::cf::typeHash};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0, copyStringKey, vexo::cf::typeRelease, nullptr, vexo::cf::typeEqual, vexo::cf::typeHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0, vexo::cf::typeRetain, vexo::cf::typeRelease, nullptr, vexo::cf::typeEqual};

struct __CFDictionary final : CFRuntimeObject {
    struct Entry {
        const void* key;
        const void* value;
        CFHashCode hash;
    };

    __CFDictionary(const CFDictionaryKeyCallBacks* k, const CFDictionaryValueCallBacks* v, bool m)
        : CFRuntimeObject(kVexoTypeDictionary), isMutable(m) {
        if (k != nullptr) {
            declaredKeys = *k;
            // The order must follow the fields of ElementCallbacks: retain, release, equal, hash.
            keys = {k->retain, k->release, k->equal, k->hash};
        }
        if (v != nullptr) {
            declaredValues = *v;
            // Values are never looked up by hash, so that entry stays null.
            values = {v->retain, v->release, v->equal, nullptr};
        }
    }
    ~__CFDictionary() override { clear(); }

    // Order does not matter: {a: 1, b: 2} equals {b: 2, a: 1}. Because keys are unique and the
    // sizes match, finding each key of this dictionary in the other is enough. Keys are matched by
    // the other's call-backs, values by this one's.
    bool equals(const CFRuntimeObject& o) const override {
        const __CFDictionary& d = static_cast<const __CFDictionary&>(o);
        if (entries.size() != d.entries.size()) return false;
        for (const Entry& e : entries) {
            const Entry* other = d.find(e.key);
            if (other == nullptr || !values.same(e.value, other->value)) return false;
        }
        return true;
    }
    // The count is the same for equal dictionaries whatever their order, so it fits equals, at the
    // price of many collisions.
    CFHashCode hash() const override { return entries.size(); }

    const Entry* find(const void* key) const {
        const CFHashCode h = keys.hashOf(key);
        for (const Entry& e : entries)
            if (e.hash == h && keys.same(e.key, key)) return &e;
        return nullptr;
    }
    Entry* find(const void* key) {
        return const_cast<Entry*>(static_cast<const __CFDictionary*>(this)->find(key));
    }

    // Takes a new value before dropping the old one, so setting an entry to itself is safe.
    void set(const void* key, const void* value, bool add, bool replace) {
        if (Entry* e = find(key)) {
            // Adding passes add without replace, so a present key keeps its value; replacing
            // passes the reverse, so an absent key is ignored; setting passes both. The stored key
            // stays as it was in each case.
            if (!replace) return;
            const void* old = e->value;
            e->value = values.take(value);
            values.drop(old);
            return;
        }
        if (!add) return;
        entries.reserve(entries.size() + 1);  // may throw before anything is taken
        const void* k = keys.take(key);
        try {
            // The retain call-back may return another object, such as a string copy, so the hash
            // is taken from the key that is actually stored. Space is already reserved, so
            // push_back itself does not reallocate here.
            entries.push_back(Entry{k, values.take(value), keys.hashOf(k)});
        } catch (...) {
            // The key was taken but no entry owns it yet, so it must be given back here.
            keys.drop(k);
            throw;
        }
    }

    void remove(const void* key) {
        Entry* e = find(key);
        if (e == nullptr) return;
        // The entry is copied out because erase overwrites or destroys the slot that e points to.
        const Entry gone = *e;
        entries.erase(entries.begin() + (e - entries.data()));
        // Released only after the entry has left the vector, so a release that calls back into the
        // dictionary sees a consistent state.
        keys.drop(gone.key);
        values.drop(gone.value);
    }

    void clear() {
        std::vector<Entry> old;
        // Empties the dictionary before any release runs, so the loop walks a vector that nothing
        // else can reach.
        old.swap(entries);
        for (const Entry& e : old) {
            keys.drop(e.key);
            values.drop(e.value);
        }
    }

    ElementCallbacks keys, values;
    // The declared structs are kept whole so that copyOf can pass them to a new dictionary; zeroed
    // ones act like null call-backs.
    CFDictionaryKeyCallBacks declaredKeys{};
    CFDictionaryValueCallBacks declaredValues{};
    std::vector<Entry> entries;
    const bool isMutable;
};

namespace {

const __CFDictionary* asDictionary(CFDictionaryRef d) {
    return cfCast<__CFDictionary>(d, kVexoTypeDictionary);
}

__CFDictionary* asMutableDictionary(CFMutableDictionaryRef d) {
    __CFDictionary* dict = cfCastMutable<__CFDictionary>(d, kVexoTypeDictionary);
    return dict != nullptr && dict->isMutable ? dict : nullptr;
}

__CFDictionary* copyOf(const __CFDictionary& d, bool isMutable) {
    __CFDictionary* copy = new __CFDictionary(&d.declaredKeys, &d.declaredValues, isMutable);
    try {
        // Goes through set rather than copying the vector, so the copy takes its own hold on each
        // key and value. Insertion order is preserved.
        for (const auto& e : d.entries) copy->set(e.key, e.value, true, true);
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

}  // namespace

CFTypeID CFDictionaryGetTypeID(void) { return kVexoTypeDictionary; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
    if (numValues < 0 || ((keys == nullptr || values == nullptr) && numValues > 0)) return nullptr;
    __CFDictionary* d = new __CFDictionary(keyCallBacks, valueCallBacks, false);
    try {
        // A repeated key keeps its first position and its last value: keys a, b, a with values 1,
        // 2, 3 give {a: 3, b: 2} and a count of 2.
        for (CFIndex i = 0; i < numValues; ++i) d->set(keys[i], values[i], true, true);
    } catch (...) {
        delete d;
        throw;
    }
    return d;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef theDict) {
    const __CFDictionary* d = asDictionary(theDict);
    if (d == nullptr) return nullptr;
    // An immutable dictionary is returned itself with an extra reference, so the caller releases
    // it as it would a real copy.
    if (!d->isMutable) return static_cast<CFDictionaryRef>(CFRetain(theDict));
    return copyOf(*d, false);
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
    if (capacity < 0) return nullptr;
    return new __CFDictionary(keyCallBacks, valueCallBacks, true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex capacity,
                                                     CFDictionaryRef theDict) {
    const __CFDictionary* d = asDictionary(theDict);
    if (d == nullptr || capacity < 0) return nullptr;
    return copyOf(*d, true);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
    const __CFDictionary* d = asDictionary(theDict);
    return d != nullptr ? static_cast<CFIndex>(d->entries.size()) : 0;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) {
    const __CFDictionary* d = asDictionary(theDict);
    return d != nullptr && d->find(key) != nullptr;
}

// Null can mean an absent key or a stored null value; CFDictionaryGetValueIfPresent tells them
// apart. The result is borrowed, not retained.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
    const __CFDictionary* d = asDictionary(theDict);
    const auto* e = d != nullptr ? d->find(key) : nullptr;
    return e != nullptr ? e->value : nullptr;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value) {
    const __CFDictionary* d = asDictionary(theDict);
    const auto* e = d != nullptr ? d->find(key) : nullptr;
    // The output is left untouched when the key is absent.
    if (e == nullptr) return false;
    if (value != nullptr) *value = e->value;
    return true;
}

// Each array that is given must have room for CFDictionaryGetCount entries, since no size is
// passed. Keys and values at the same index belong together, and none are retained for the caller.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values) {
    const __CFDictionary* d = asDictionary(theDict);
    if (d == nullptr) return;
    for (size_t i = 0; i < d->entries.size(); ++i) {
        if (keys != nullptr) keys[i] = d->entries[i].key;
        if (values != nullptr) values[i] = d->entries[i].value;
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void* context) {
    const __CFDictionary* d = asDictionary(theDict);
    if (d == nullptr || applier == nullptr) return;
    // A snapshot, so an applier that changes the dictionary cannot break the walk.
    const std::vector<__CFDictionary::Entry> snapshot = d->entries;
    for (const auto& e : snapshot) applier(e.key, e.value, context);
}

void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    if (__CFDictionary* d = asMutableDictionary(theDict)) d->set(key, value, true, false);
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    if (__CFDictionary* d = asMutableDictionary(theDict)) d->set(key, value, true, true);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    if (__CFDictionary* d = asMutableDictionary(theDict)) d->set(key, value, false, true);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) {
    if (__CFDictionary* d = asMutableDictionary(theDict)) d->remove(key);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
    if (__CFDictionary* d = asMutableDictionary(theDict)) d->clear();
}
