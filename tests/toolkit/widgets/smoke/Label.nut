// Smoke: a Label draws its text; a new text repaints it.
#include "harness"

function makeSubject(root) {
    var l = Label(root);
    l.setGeometry(20, 20, 120, 24);
    l.color = Color(0xFFFFFF);
    l.text = "Threshold";
    return l;
}
