// The embedded GUI script: the compiled-script stream built from the sources under toolkit/,
// stored zlib-compressed in the bundle and inflated once per process into a static buffer.
#pragma once

#include <cstdint>

namespace vexo {

// The stored inflated length: how many bytes of guiScriptBuffer() the editor's loader reads.
extern int32_t guiScriptInflatedLength;
// 1 while the script is still packed (at load); 0 once it has been inflated.
extern int32_t guiScriptPacked;
// The destination buffer (guiScriptInflatedLength bytes): the stream, starting with 0xFA 0xFA,
// once guiScriptPacked is 0. Written once per process, never freed.
const unsigned char* guiScriptBuffer();

// A packed stream and where it goes; the form unpackGuiScript works on, for tests too.
struct PackedScript {
    const unsigned char* compressed;
    int32_t compressedLength;
    unsigned char* destination;
    int32_t inflatedLength;
    int32_t* packed;  // the flag: 1 to inflate, set to 0 after a successful inflate
};

// With the flag set, inflates the compressed stream into the destination and clears the flag;
// with the flag clear, does nothing. A failed inflate (a damaged stream, or one whose length is
// not exactly inflatedLength) throws the C string "Error" and leaves the flag set, so that a
// later call tries again.
void unpackScript(const PackedScript& script);

// The embedded script as unpackGuiScript sees it: the compressed blob, the destination buffer,
// the stored length and the flag. Tests point it at other data to see failures; main thread.
PackedScript& embeddedGuiScriptBlob();

// unpackScript on embeddedGuiScriptBlob(). Main thread (or the loading thread, at load).
void unpackGuiScript();

// The same step when the bundle loads (a static initialiser calls it), so that editors normally
// find the work done; a failure is left for the editor's load to find and report.
void unpackGuiScriptAtLoad();

}  // namespace vexo
