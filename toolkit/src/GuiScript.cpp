// Storage and unpacking of the embedded GUI script.
#include "vexo/GuiScript.h"

#include <zlib.h>

#include "GuiScriptBlob.h"

namespace vexo {

int32_t guiScriptInflatedLength = guiblob::kInflatedLength;
int32_t guiScriptPacked = 1;

namespace {

// Zero-initialised storage: costs nothing in the file, filled at load.
alignas(16) unsigned char inflatedScript[guiblob::kInflatedLength];

// Runs the load-time unpack while the bundle's static initialisers run.
struct UnpackAtLoad {
    UnpackAtLoad() { unpackGuiScriptAtLoad(); }
} unpackAtLoad;

}  // namespace

const unsigned char* guiScriptBuffer() { return inflatedScript; }

void unpackScript(const PackedScript& script) {
    if (*script.packed == 0) return;
    uLongf length = static_cast<uLongf>(script.inflatedLength);
    const int result = uncompress(script.destination, &length, script.compressed,
                                  static_cast<uLong>(script.compressedLength));
    // A stream that inflates to fewer bytes than stored would leave the loader reading the
    // zeros after it as script: as much a failure as a damaged one.
    if (result != Z_OK || length != static_cast<uLongf>(script.inflatedLength)) throw "Error";
    *script.packed = 0;
}

PackedScript& embeddedGuiScriptBlob() {
    // Constant-initialised, so it is ready before any static initialiser runs.
    static constinit PackedScript blob{guiblob::kCompressed, guiblob::kCompressedLength, inflatedScript,
                                       guiblob::kInflatedLength, &guiScriptPacked};
    return blob;
}

void unpackGuiScript() { unpackScript(embeddedGuiScriptBlob()); }

void unpackGuiScriptAtLoad() {
    try {
        unpackGuiScript();
    } catch (const char*) {
        // An exception may not leave a static initialiser (the process would end while the host
        // loads the bundle). The flag stays set: the editor's load inflates again and reports.
    }
}

}  // namespace vexo
