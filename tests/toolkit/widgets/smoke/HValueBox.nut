// Smoke: an HValueBox bound to the release, dragged sideways.
#include "harness"

function makeSubject(root) {
    var v = HValueBox(root);
    v.setGeometry(30, 30, 80, 20);
    setParameter(getParamIndexFromId("release"), 0.5);
    v.bindParam("release");
    return v;
}
