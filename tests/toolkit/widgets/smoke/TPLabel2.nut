// Smoke: a TPLabel2 draws its engraved text on the left; a new text repaints it.
#include "harness"

function makeSubject(root) {
    var l = TPLabel2(root);
    l.setGeometry(20, 20, 120, 24);
    l.text = "Ceiling";
    return l;
}
