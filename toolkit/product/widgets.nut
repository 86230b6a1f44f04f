// Widgets of the product family: compact parameter sliders, a text edit box and its parameter-
// bound variant, the family's fade-out transition (it replaces the toolkit's), a curve display,
// pop-up menus, a soft button and a preset flash.
//
// Methods name root globals, natives and root functions with `::`: a bare name that is no member
// of a widget would first go through the widget's property accessors, which raise.
//
// The family's widgets are joined from their parts in widgets/, in the order in which the main
// body defines them.

#part "widgets/sliders"
#part "widgets/editbox"
#part "widgets/menus"
