// The binding's own natives as C signatures, so that their counts and masks derive like cairo's.
#ifndef VEXO_BINDING_OWN_H
#define VEXO_BINDING_OWN_H

#include "BindingWrap.h"

namespace vexo::binding::own {

// The signature alone fixes the script interface: two strings after the environment give a count
// of 3 and the mask ".ss", so changing a parameter type here changes what scripts may pass.
bool cairo_strstr(const char* haystack, const char* needle);

void* cairo_byteptr_create(int32_t size);
// Handle instead of void* hands over the userdata itself, so the held pointer can be cleared as
// well as read.
void cairo_byteptr_destroy(Handle block);
int32_t cairo_byteptr_size(void* block);

// Script numbers are truncated toward zero on the way in, so a length of 2.9 arrives as 2.
void* cairo_doubleptr_create(int32_t length);
void cairo_doubleptr_destroy(Handle array);
int32_t cairo_doubleptr_length(void* array);
double cairo_doubleptr_get_value(void* array, int32_t index);
void cairo_doubleptr_set_value(void* array, int32_t index, double value);

void* cairo_matrixptr_create();
void cairo_matrixptr_destroy(Handle matrix);
// A void* parameter is classed Opaque: the mask only ensures a userdata, and null or another kind
// of block reaches the function unchanged.
double cairo_matrixptr_get_xx(void* m);
double cairo_matrixptr_get_yx(void* m);
double cairo_matrixptr_get_xy(void* m);
double cairo_matrixptr_get_yy(void* m);
double cairo_matrixptr_get_x0(void* m);
double cairo_matrixptr_get_y0(void* m);
void cairo_matrixptr_set_xx(void* m, double value);
void cairo_matrixptr_set_yx(void* m, double value);
void cairo_matrixptr_set_xy(void* m, double value);
void cairo_matrixptr_set_yy(void* m, double value);
void cairo_matrixptr_set_x0(void* m, double value);
void cairo_matrixptr_set_y0(void* m, double value);

void* pixman_region32_t_create();
void pixman_region32_reinit(void* region);
void pixman_region32_add_rectangle(void* region, int32_t x, int32_t y, int32_t w, int32_t h);
bool pixman_region32_overlaps(void* region, int32_t x, int32_t y, int32_t w, int32_t h);

cairo_surface_t* cairo_image_surface_create_from_png_data(void* data, int32_t length);
void cairo_process_image_gamma1(cairo_surface_t* surface, double lev0, double lev1, double fade);
void cairo_process_image_blur1(cairo_surface_t* surface);
// A null surface, or one of the binding's blocks, is refused before the call and answers 0, the
// same value as a pixel of 0.
int32_t cairo_image_get_pixel(cairo_surface_t* surface, int32_t x, int32_t y);
void cairo_add_font(const char* name, void* data, int32_t size);

void cairo_set_source_rgb_gamma1(cairo_t* cr, double r, double g, double b, double lev0, double lev1,
                                 double fade);
void cairo_set_source_rgba_gamma1(cairo_t* cr, double r, double g, double b, double a, double lev0,
                                  double lev1, double fade);
// With numbers only, the pointer and enumeration checks have nothing to refuse; NaN and infinity
// are passed on too.
cairo_pattern_t* cairo_pattern_create_rgb_gamma1(double r, double g, double b, double lev0, double lev1,
                                                 double fade);
cairo_pattern_t* cairo_pattern_create_rgba_gamma1(double r, double g, double b, double a, double lev0,
                                                  double lev1, double fade);
void cairo_pattern_add_color_stop_rgb_gamma1(cairo_pattern_t* p, double offset, double r, double g, double b,
                                             double lev0, double lev1, double fade);
// Nine parameters plus the environment make a count of 10.
void cairo_pattern_add_color_stop_rgba_gamma1(cairo_pattern_t* p, double offset, double r, double g, double b,
                                              double a, double lev0, double lev1, double fade);

// cairo's reset, run only when no font of cairo's can be referenced (cairo aborts otherwise).
void cairo_debug_reset_static_data();

void autodelete(Handle handle, const char* kind);
// Handle::size is the userdata's own payload, 8 for handles from pushHandle, whatever the size of
// the block behind it.
int32_t userdata_size(Handle userdata);
// The result is boxed in a new userdata, which carries no release hook.
void* userdata_ptr(Handle userdata);

}  // namespace vexo::binding::own

#endif
