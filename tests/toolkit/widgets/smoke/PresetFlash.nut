// Smoke: a PresetFlash centred on the panel, gone after its frames and its fade.
#include "harness"

function makeSubject(root) {
    return PresetFlash(root, "Preset loaded");
}
