// Widget core of the GUI toolkit: the widget tree, event dispatch with mouse grabs, hover
// tracking and double clicks, per-frame polling, damage-region painting into the one screen
// image, transitions, tooltips, and the root functions through which the editor drives the GUI;
// and the standard widgets built on it (in two sections, where the main body defines them).
//
// The editor calls the root functions with the root table as `this`, so their bare names reach
// the globals directly. Methods name root globals and natives with `::` (and call root functions
// that way, so those run with the root table as `this` too): a bare name that is no member of a
// widget would first go through the widget's property accessors.
//
// The toolkit is joined from its parts in toolkitx/, in the order in which the main body defines
// them.

#part "toolkitx/base"
#part "toolkitx/widget"
#part "toolkitx/transitions"

// Event and hover state.
numClicks := 0;
mouseGrabber := [];
pollWidgets := [];
pollOnceWidgets := [];
lastMouseHandlerStack := [];
wheelFocus := null;
tooltipWidget := null;
lastMouseHandler := null;
frameCounter := 0;
lastClickFrame := -1000;
lastClickPoint := [-1000, -1000, -1000];
enableTooltips := true;
// Set by the panel's init; until then the root event functions do nothing.
mainWidget := null;
screen := null;
p := null;

// Standard widgets: labels, an in-place text editor, buttons, image sliders, value boxes, combo
// boxes and menus. Widgets bound to a parameter (`bindParam`) show it whoever changed it, and
// every change they make sits inside a host edit gesture (automateStart ... automateEnd), so
// that hosts record automation and touch modes see the whole edit.
#part "toolkitx/labels"
#part "toolkitx/buttons"
#part "toolkitx/sliders"
#part "toolkitx/menus"

// The root functions the editor calls, keys and cursors, then the second section of standard
// widgets.
#part "toolkitx/dispatch"
#part "toolkitx/keys"
#part "toolkitx/extras"
