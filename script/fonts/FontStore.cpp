// Font store: registers font images held in memory and indexes their faces by family and style.
#include "vexo/FontStore.h"

#include FT_ERRORS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace vexo {

// Registers font images, probes each face with FreeType to index it by weight and slant, and later
// answers a query with the nearest face. Registration closes its probing faces again; openBestFace
// reopens one from the stored image on first demand and keeps it in openFaces_ until the store
// dies, so images must outlive faces and faces must be closed before the library. The global store
// is made at load time and ended by an exit handler that runs the shutdown hooks first. This word
// table is scanned in order and the first hit wins.
const FontStyleWord fontWeightWords[18] = {
    {" thin ", 0},         {" extralight ", 40}, {" ultralight ", 40}, {" light ", 50},
    {" book ", 75},        {" regular ", 80},    {" normal ", 80},     {" medium ", 100},
    {" demibold ", 180},   {" semibold ", 180},  {" bold ", 200},      {" extrabold ", 205},
    {" ultrabold ", 205},  {" black ", 210},     {" heavy ", 210},     {" extrablack ", 215},
    {" ultrablack ", 215}, {" demi ", 180},
};

const FontStyleWord fontSlantWords[2] = {{" italic ", 100}, {" oblique ", 110}};

namespace {

// Plain, constant-initialised globals: they must stay valid while exit handlers run.
FontStore* globalStore = nullptr;
// Once set, instance() returns null instead of building a fresh store while the process is
// exiting.
bool globalStoreEnded = false;
// Keeps the exit action single even when destroy() removes the global store and instance() later
// makes another.
bool exitActionRegistered = false;
constexpr int maxShutdownHooks = 8;
void (*shutdownHooks[maxShutdownHooks])() = {};
int shutdownHookCount = 0;

// Created before any ordinarily prioritised static object, so its exit action is registered
// first and runs last: the drawing library's own exit-time reset (a plain file-scope object)
// then happens while the faces it may still hold are open. Where priorities are not available
// that reset goes through FontStore::runBeforeShutdown instead.
struct LoadTimeStore {
    // The object holds nothing itself; constructing it is what forces the global store into being.
    LoadTimeStore() { FontStore::instance(); }
};
#if defined(__ELF__)
// Lower numbers are constructed earlier, and 101 is the lowest one open to ordinary code, as those
// up to 100 are reserved for the implementation.
__attribute__((init_priority(101)))
#endif
LoadTimeStore loadTimeStore;

// These two bits match FreeType's own style flags for italic and bold.
constexpr long styleFlagItalic = 1;
constexpr long styleFlagBold = 2;

}  // namespace

// Null gives an empty string. The explicit A to Z test keeps the result independent of the C
// locale, so keys made at registration and at lookup agree.
std::string asciiLower(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The built-in image is borrowed, not copied, since it lives in read-only data for the whole run.
// The result is dropped: if FreeType cannot start, the store is still constructed, just without
// fonts.
FontStore::FontStore() { registerFont(builtinFontName, builtinFontData, builtinFontSize, false); }

FontStore::~FontStore() {
    // Faces reference the images, so they go first.
    for (auto& [key, face] : openFaces_) FT_Done_Face(face);
    openFaces_.clear();
    if (library_) FT_Done_FreeType(library_);
    library_ = nullptr;
    // Borrowed images belong to whoever registered them; only the store's own buffers are released
    // here.
    for (auto& [name, file] : files_) {
        if (file.owned) delete[] file.data;
    }
    files_.clear();
    families_.clear();
}

// Starts FreeType on first need. A failed start leaves library_ null, so the next call tries
// again.
bool FontStore::ensureLibrary() {
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    return library_ != nullptr;
}

// With copy false the image must stay valid and unchanged as long as the store lives, because
// openBestFace reads it again long after this call returns.
int32_t FontStore::registerFont(const std::string& name, const void* data, int32_t size, bool copy) {
    if (!ensureLibrary()) return -1;
    if (files_.count(name)) return 0;  // whatever the data: the first registration stays
    if (size < 0 || (!data && size > 0)) return -1;

    const unsigned char* image = static_cast<const unsigned char*>(data);
    if (copy) {
        // A size of 0 still allocates one byte, so an owned entry has a real buffer behind it.
        auto* buffer = new (std::nothrow) unsigned char[size > 0 ? size : 1];
        if (!buffer) return -1;
        if (size > 0) std::memcpy(buffer, data, static_cast<size_t>(size));
        image = buffer;
    }
    files_[name] = FontFileEntry{image, size, copy};

    FT_Face face = nullptr;
    // Data that is empty or that FreeType cannot parse still counts as registered: the name is
    // taken, but no face is listed for it.
    if (size == 0 || FT_New_Memory_Face(library_, image, size, 0, &face) != 0) return 1;
    const FT_Long faceCount = face->num_faces;
    if (faceCount < 1) {
        FT_Done_Face(face);
        return 1;
    }
    // Face 0 is already open from the count above and is used directly; later indexes are opened
    // one by one, and one that fails is skipped without losing the rest.
    for (FT_Long i = 0; i < faceCount && i <= std::numeric_limits<int32_t>::max(); ++i) {
        if (i > 0 && FT_New_Memory_Face(library_, image, size, i, &face) != 0) continue;
        FontFaceEntry entry;
        entry.file = name;
        entry.faceIndex = static_cast<int32_t>(i);
        classifyFace(entry, face->style_name, face->style_flags);
        const std::string family = asciiLower(face->family_name);
        // Each face is filed twice, so a query may name the style within the family: family
        // "DejaVu Sans" with style "Bold" goes under "dejavu sans" and "dejavu sans bold".
        families_[family].push_back(entry);
        families_[family + " " + asciiLower(face->style_name)].push_back(entry);
        FT_Done_Face(face);
    }
    return 1;
}

int32_t FontStore::addMemoryFont(FontStore* store, const char* name, const void* data, int32_t size,
                                 int copy) {
    if (!store) store = instance();
    if (!store || !name) return -1;
    return store->registerFont(name, data, size, copy != 0);
}

// The path string itself becomes the registration name, so two spellings of one path count as two
// fonts.
int32_t FontStore::addFontFile(FontStore* store, const char* path) {
    if (!store) store = instance();
    if (!store || !path) return -1;
    // Checked before opening, so a repeated request costs no file access.
    if (store->files_.count(path)) return 0;

    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // A failed seek or ftell leaves length at -1 and ends here too; the upper bound protects the
    // cast to int32_t below.
    if (length < 0 || length > std::numeric_limits<int32_t>::max() || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return -1;
    }
    auto* buffer = new (std::nothrow) unsigned char[length > 0 ? length : 1];
    if (!buffer) {
        std::fclose(file);
        return -1;
    }
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(length), file);
    std::fclose(file);
    if (got != static_cast<size_t>(length)) {
        delete[] buffer;
        return -1;
    }
    // Passing copy as false hands over this buffer without duplicating it. Only result 1 means the
    // store kept the pointer, so ownership is marked then and the buffer is freed otherwise.
    const int32_t result = store->registerFont(path, buffer, static_cast<int32_t>(length), false);
    if (result == 1) {
        store->files_[path].owned = true;
    } else {
        delete[] buffer;
    }
    return result;
}

// The flags give a first guess, which a keyword in the style name overrides. "Semibold Italic"
// ends as weight 180 and slant 100 even if the bold flag had set 200; "Bold Oblique" gets slant
// 110 even where the italic flag said 100.
void FontStore::classifyFace(FontFaceEntry& entry, const char* style, long styleFlags) {
    entry.style = style ? style : "";
    entry.styleFlags = static_cast<int32_t>(styleFlags);
    entry.weight = (styleFlags & styleFlagBold) ? 200 : 80;
    entry.slant = (styleFlags & styleFlagItalic) ? 100 : 0;

    std::string probe = asciiLower(style);
    // The added blanks let a keyword match at either end of the name but only as a whole word: "
    // bold " is found in " bold italic " and not in " semibold ".
    probe.insert(probe.begin(), ' ');
    probe.push_back(' ');
    for (const FontStyleWord& w : fontWeightWords) {
        if (probe.find(w.word) != std::string::npos) {
            entry.weight = w.value;
            break;
        }
    }
    for (const FontStyleWord& w : fontSlantWords) {
        if (probe.find(w.word) != std::string::npos) {
            entry.slant = w.value;
            break;
        }
    }
}

// An unknown key falls back to "arial", then to the first family in map order, so a lookup still
// finds a face as long as the store lists one.
FT_Face FontStore::openBestFace(const std::string& key, int32_t weight, int32_t slant) {
    auto list = families_.find(key);
    if (list == families_.end()) list = families_.find("arial");
    if (list == families_.end()) list = families_.begin();
    if (list == families_.end() || list->second.empty()) return nullptr;

    // 64-bit distances: requested values come from patterns and may be anything.
    auto distance = [&](const FontFaceEntry& e) {
        return std::llabs(static_cast<long long>(e.weight) - weight) +
               std::llabs(static_cast<long long>(e.slant) - slant);
    };
    const FontFaceEntry* best = &list->second.front();
    long long bestDistance = distance(*best);
    for (const FontFaceEntry& e : list->second) {
        const long long d = distance(e);
        // Strictly less, so on a tie the face registered first stays. Asked for weight 200 and
        // slant 100, a 200/0 face at distance 100 beats an 80/100 face at distance 120.
        if (d < bestDistance) {
            best = &e;
            bestDistance = d;
        }
    }

    if (!ensureLibrary()) return nullptr;
    const auto file = files_.find(best->file);
    if (file == files_.end()) return nullptr;
    // The key is the file and index rather than the query, so the different family keys and
    // weights that lead to one face share a single FT_Face.
    const auto cacheKey = std::make_pair(best->file, best->faceIndex);
    if (const auto open = openFaces_.find(cacheKey); open != openFaces_.end()) return open->second;

    // One face per file and index, shared by every match: the drawing library never closes
    // the faces it is given, so opening one per match would grow without bound.
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_, file->second.data, file->second.size, best->faceIndex, &face) != 0) {
        return nullptr;
    }
    openFaces_.emplace(cacheKey, face);
    return face;
}

FontStore* FontStore::instance() {
    if (!globalStore && !globalStoreEnded) {
        globalStore = new (std::nothrow) FontStore();
        if (!globalStore) return nullptr;
        if (!exitActionRegistered) {
            exitActionRegistered = true;
            std::atexit(DestroyFontStoreAtExit);
        }
    }
    return globalStore;
}

FontStore* FontStore::create() { return new (std::nothrow) FontStore(); }

// Clearing the global pointer first keeps instance() from returning a dead store; it can create a
// new one afterwards, as globalStoreEnded is not set here.
void FontStore::destroy(FontStore* store) {
    if (!store) return;
    if (store == globalStore) globalStore = nullptr;
    delete store;
}

// A hook already in the list is ignored, so callers may register on every use without it running
// twice.
void FontStore::runBeforeShutdown(void (*hook)()) {
    if (!hook) return;
    for (int i = 0; i < shutdownHookCount; ++i) {
        if (shutdownHooks[i] == hook) return;
    }
    if (shutdownHookCount < maxShutdownHooks) shutdownHooks[shutdownHookCount++] = hook;
}

void DestroyFontStoreAtExit() {
    // Latest registered first, like the exit handlers they stand in for.
    while (shutdownHookCount > 0) {
        // The count drops before the call, so a hook registered from inside another hook takes a
        // free slot and is run by this same loop.
        void (*hook)() = shutdownHooks[--shutdownHookCount];
        hook();
    }
    FontStore* store = globalStore;
    // The globals change before the delete, so a call to instance() during teardown gets null and
    // not the store being destroyed.
    globalStore = nullptr;
    globalStoreEnded = true;
    delete store;
}

}  // namespace vexo
