// Smoke: a ToggleButton bound to the adaptive release switches it inside one host gesture.
#include "harness"

function makeSubject(root) {
    var b = ToggleButton(root);
    b.setGeometry(30, 20, 80, 24);
    b.text = "A.Release";
    b.bindParam("adaptRelease");
    return b;
}
