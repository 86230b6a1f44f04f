// Smoke: a ValueBox bound to the release, dragged up and down.
#include "harness"

function makeSubject(root) {
    var v = ValueBox(root);
    v.setGeometry(30, 30, 60, 20);
    setParameter(getParamIndexFromId("release"), 0.5);
    v.bindParam("release");
    return v;
}
