// Process-wide in-memory font store that answers the drawing library's font queries.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexo {

// One registered font file image.
struct FontFileEntry {
    const unsigned char* data = nullptr;
    int32_t size = 0;
    bool owned = false;  // allocated by the store (a copy or a file read), freed with it
};

// One face of a registered file, listed under its family key and its family-and-style key.
struct FontFaceEntry {
    std::string file;   // registration name of the file holding the face
    std::string style;  // style name as FreeType reports it
    int32_t faceIndex = 0;
    int32_t weight = 80;  // fontconfig scale
    int32_t slant = 0;    // 0 upright, 100 italic, 110 oblique
    int32_t styleFlags = 0;
};

struct FontStyleWord {
    const char* word;  // blank, keyword, blank
    int32_t value;
};

extern const FontStyleWord fontWeightWords[18];
extern const FontStyleWord fontSlantWords[2];

// Byte image and length of the built-in Bitstream Vera Sans, kept in read-only data.
extern const unsigned char builtinFontData[];
extern const int32_t builtinFontSize;

// Threads: the global store is created by a static initialiser while the module loads and
// destroyed by an exit hook; in between only the UI thread touches it, the thread that runs the
// script VMs and draws with cairo (registrations from `cairo_add_font`, queries from cairo's
// font backend). It takes no locks; a store of one's own is the caller's to confine.
class FontStore {
public:
    static constexpr const char* builtinFontName = "vera.ttf";

    FontStore();
    ~FontStore();
    FontStore(const FontStore&) = delete;
    FontStore& operator=(const FontStore&) = delete;

    // -1: no FreeType library or unusable arguments; 0: name already registered; 1: registered.
    int32_t registerFont(const std::string& name, const void* data, int32_t size, bool copy);

    // `store` null means the global store (created on demand).
    static int32_t addMemoryFont(FontStore* store, const char* name, const void* data, int32_t size,
                                 int copy);
    // 0: name already registered; -1: the file does not open or read; else registerFont's result.
    static int32_t addFontFile(FontStore* store, const char* path);

    static void classifyFace(FontFaceEntry& entry, const char* style, long styleFlags);

    // Nearest face of the family key (lower case) to weight and slant; null when none opens.
    // Faces are opened once per file and index and stay owned by the store.
    FT_Face openBestFace(const std::string& key, int32_t weight, int32_t slant);

    // The global store; created with the built-in font on first use, null once it has ended.
    static FontStore* instance();
    static FontStore* create();
    static void destroy(FontStore* store);

    // Runs `hook` once at exit, before the global store ends FreeType. Drawing-library
    // teardown that may still reach faces handed out by openBestFace belongs here.
    static void runBeforeShutdown(void (*hook)());

    // True while faces handed out by openBestFace are open (they end with the store).
    bool hasOpenFaces() const { return !openFaces_.empty(); }
    int32_t openFaceCount() const { return static_cast<int32_t>(openFaces_.size()); }

    bool ensureLibrary();
    FT_Library library() const { return library_; }
    const std::map<std::string, FontFileEntry>& files() const { return files_; }
    const std::map<std::string, std::vector<FontFaceEntry>>& families() const { return families_; }

private:
    FT_Library library_ = nullptr;
    std::map<std::string, FontFileEntry> files_;
    std::map<std::string, std::vector<FontFaceEntry>> families_;
    std::map<std::pair<std::string, int32_t>, FT_Face> openFaces_;
};

// ASCII lower case of every byte; bytes above 0x7F are kept as they are.
std::string asciiLower(const char* text);

// Exit action for the global store: runs the shutdown hook, then destroys the store.
void DestroyFontStoreAtExit();

}  // namespace vexo
