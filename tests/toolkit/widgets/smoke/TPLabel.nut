// Smoke: a TPLabel draws its engraved text; a new text repaints it.
#include "harness"

function makeSubject(root) {
    var l = TPLabel(root);
    l.setGeometry(20, 20, 120, 24);
    l.text = "Release";
    return l;
}
