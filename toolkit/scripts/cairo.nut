// Drawing layer of the GUI toolkit: surfaces, images, colours, patterns and a painter over the
// cairo natives of the script binding. Every colour and every processed image goes through the
// binding's tone correction with the root globals gamma1_lev0, gamma1_lev1 and gamma1_fade.
//
// Methods name root globals and natives with `::`: a bare name inside a method of a class with
// property accessors would first run the accessor, which raises, before reaching the root table.
//
// The layer is joined from its parts in cairo/, in the order in which the main body defines them.

gamma1_lev0 := 0.0;
gamma1_lev1 := 1.0;
gamma1_fade := 0.0;

#part "cairo/images"
#part "cairo/colors"
#part "cairo/painter"
