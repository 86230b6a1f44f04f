// Smoke: a GlassPane 4 pixels from the right edge drifts and bounces back.
#include "harness"

function makeSubject(root) {
    var g = GlassPane(root);
    g.setGeometry(196, 100, 40, 30);
    return g;
}
