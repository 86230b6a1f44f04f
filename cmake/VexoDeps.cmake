# Third-party libraries, all from Debian's packages.
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
if(VEXO_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(ZLIB REQUIRED)

# cairo is linked statically, so its fontconfig calls bind to our own stand-in
# (script/fontconfig) and libfontconfig is never loaded.
find_library(VEXO_CAIRO_A NAMES libcairo.a REQUIRED)
find_library(VEXO_PIXMAN_A NAMES libpixman-1.a REQUIRED)
find_library(VEXO_FREETYPE_A NAMES libfreetype.a REQUIRED)
find_library(VEXO_PNG_A NAMES libpng16.a libpng.a REQUIRED)
find_library(VEXO_Z_A NAMES libz.a REQUIRED)
find_library(VEXO_BROTLIDEC_A NAMES libbrotlidec.a REQUIRED)
find_library(VEXO_BROTLICOMMON_A NAMES libbrotlicommon.a REQUIRED)
find_path(VEXO_CAIRO_INCLUDE cairo.h PATH_SUFFIXES cairo REQUIRED)
find_path(VEXO_PIXMAN_INCLUDE pixman.h PATH_SUFFIXES pixman-1 REQUIRED)
find_path(VEXO_FREETYPE_INCLUDE ft2build.h PATH_SUFFIXES freetype2 REQUIRED)

add_library(vexo_drawing_headers INTERFACE)
target_include_directories(vexo_drawing_headers SYSTEM INTERFACE
  ${VEXO_CAIRO_INCLUDE} ${VEXO_PIXMAN_INCLUDE} ${VEXO_FREETYPE_INCLUDE})

# Links an executable or shared module with the static drawing stack and our fontconfig
# functions (an object library linked directly, so every executable carries its own copy,
# together with the font store they answer from).
function(vexo_link_drawing target)
  target_link_libraries(${target} PRIVATE script_fontconfig vexo_drawing_headers
    ${VEXO_CAIRO_A} ${VEXO_PIXMAN_A} ${VEXO_FREETYPE_A} ${VEXO_PNG_A} ${VEXO_Z_A}
    ${VEXO_BROTLIDEC_A} ${VEXO_BROTLICOMMON_A}
    Threads::Threads m dl)
endfunction()
