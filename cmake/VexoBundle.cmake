# Building the loadable module (or bundle) of one plug-in format.

# Reads the text constant <name> of the one identity header in core/ into <var>, so bundles and
# their descriptions follow the product identity the code uses.
function(vexo_identity_text var name)
  set(header ${CMAKE_SOURCE_DIR}/core/include/vexo/ProductIdentity.h)
  file(STRINGS ${header} line REGEX " ${name}\\[\\] = \"[^\"]+\"")
  if(NOT line MATCHES " ${name}\\[\\] = \"([^\"]+)\"")
    message(FATAL_ERROR "no ${name} in ${header}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The product's display name, for bundle and module file names.
function(vexo_product_name var)
  vexo_identity_text(name kProductName)
  set(${var} "${name}" PARENT_SCOPE)
endfunction()

# vexo_add_adapter(<format> [DIR <folder>] SOURCES <sources>... LIBS <libraries>...
#                  VIEW_SOURCES <sources>... [VIEW_LIBS <libraries>...] ENTRY <entry source>)
# A format's adapter in three parts, each compiled with hidden visibility, for
# vexo_add_plugin_module:
#   adapters_<format>        the audio side: SOURCES over LIBS (core, the format's platform layer,
#                            adapters_common); it never sees the editor, not even its headers
#   adapters_<format>_view   the editor view: VIEW_SOURCES over the audio side, VIEW_LIBS and the
#                            editor (which brings its drawing stack to the executables that link it)
#   adapters_entry_<format>  the exported entry points (objects), which hand the view to the audio side
# DIR, relative to the calling list's folder (default: that folder), holds the sources and goes on
# both libraries' include path; adapters/entry goes on the entry's.
function(vexo_add_adapter format)
  cmake_parse_arguments(A "" "DIR;ENTRY" "SOURCES;LIBS;VIEW_SOURCES;VIEW_LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(A_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  endif()
  list(TRANSFORM A_SOURCES PREPEND ${dir}/)
  list(TRANSFORM A_VIEW_SOURCES PREPEND ${dir}/)
  add_library(adapters_${format} STATIC ${A_SOURCES})
  target_include_directories(adapters_${format} PUBLIC ${dir})
  target_link_libraries(adapters_${format} PUBLIC ${A_LIBS})
  add_library(adapters_${format}_view STATIC ${A_VIEW_SOURCES})
  target_link_libraries(adapters_${format}_view PUBLIC adapters_${format} ${A_VIEW_LIBS} editor)
  add_library(adapters_entry_${format} OBJECT ${dir}/${A_ENTRY})
  target_include_directories(adapters_entry_${format} PUBLIC ${CMAKE_SOURCE_DIR}/adapters/entry)
  target_link_libraries(adapters_entry_${format} PUBLIC adapters_${format}_view)
  set_target_properties(adapters_${format} adapters_${format}_view adapters_entry_${format} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# vexo_add_plugin_module(<target> ENTRY <object library> EXPORTS <version script>
#                        [LIBS <libraries>...] [VIEWS <view libraries>...] [BUNDLE_SUFFIX <.vst3>]
#                        [BUNDLE_SUBDIR <dir>] [STATIC_STANDINS])
# One shared module "<product name>.so" for a plug-in format: the format's entry objects and the
# core's and the editor's objects, linked as objects rather than from archives so their
# createToolkitPlugin and createToolkitPluginGui exports survive --exclude-libs; the version
# script then hides every other symbol (our fontconfig functions included), and everything is
# compiled with hidden visibility. LIBS are the audio side's libraries. The view libraries
# (VIEWS, in link order), the script archives and the GUI script's are named by file, so that
# the editor and the static drawing libraries they carry for executables stay out (see
# vexo_module_drawing below); so is the preset store's, which brings minizip and the Carbon stand-in. With BUNDLE_SUFFIX the module goes into the
# bundle folder "<build>/<product name><suffix>/<subdir>"; without, into the build folder. The
# target's VEXO_BUNDLE_DIR property names the bundle folder (or the module's folder).
# The editor's native views link the platform stand-ins, shared libraries (one run loop, one
# clock and one set of windows per process): they are copied beside the module and found through
# $ORIGIN, so a copied bundle still loads, and a host that has them loaded shares its copies.
# STATIC_STANDINS links their static variants into the module instead, hidden like the rest, for
# a module that is a single file (VST2): it then needs nothing but the system's libraries.
set(VEXO_PLATFORM_STANDINS platform_appkit platform_coregraphics platform_accelerate platform_carbon)
function(vexo_add_plugin_module target)
  cmake_parse_arguments(M "STATIC_STANDINS" "ENTRY;EXPORTS;BUNDLE_SUFFIX;BUNDLE_SUBDIR" "LIBS;VIEWS" ${ARGN})
  set(standins ${VEXO_PLATFORM_STANDINS})
  if(M_STATIC_STANDINS)
    list(TRANSFORM standins APPEND _static)
  endif()
  if(NOT M_ENTRY OR NOT M_EXPORTS)
    message(FATAL_ERROR "vexo_add_plugin_module(${target}) needs ENTRY and EXPORTS")
  endif()
  vexo_product_name(product)
  if(M_BUNDLE_SUFFIX)
    set(bundle "${CMAKE_BINARY_DIR}/${product}${M_BUNDLE_SUFFIX}")
    set(output "${bundle}")
    if(M_BUNDLE_SUBDIR)
      set(output "${bundle}/${M_BUNDLE_SUBDIR}")
    endif()
  else()
    set(bundle "${CMAKE_BINARY_DIR}")
    set(output "${CMAKE_BINARY_DIR}")
  endif()
  add_library(${target} MODULE $<TARGET_OBJECTS:${M_ENTRY}> $<TARGET_OBJECTS:core>
    $<TARGET_OBJECTS:editor> $<TARGET_OBJECTS:script_fontconfig> ${CMAKE_SOURCE_DIR}/adapters/entry/ModuleDrawing.cpp)
  vexo_module_drawing()
  set(views "")
  foreach(view IN LISTS M_VIEWS)
    list(APPEND views $<TARGET_FILE:${view}>)
  endforeach()
  add_dependencies(${target} vexo_module_cairo editor_presets gui_script script_binding script_stdlib
    script_engine script_fonts ${M_VIEWS})
  target_link_libraries(${target} PRIVATE ${views} ${M_LIBS} $<TARGET_FILE:editor_presets> $<TARGET_FILE:gui_script>
    ${standins} PkgConfig::MINIZIP $<TARGET_FILE:script_binding> $<TARGET_FILE:script_stdlib> $<TARGET_FILE:script_engine>
    $<TARGET_FILE:script_fonts> ${VEXO_MODULE_CAIRO_A} ${VEXO_MODULE_DRAWING_LIBRARIES} Threads::Threads m
    ${CMAKE_DL_LIBS} ${standins})
  if(NOT M_STATIC_STANDINS)
    set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "$ORIGIN")
    set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH "$ORIGIN")
    foreach(lib IN LISTS standins)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${lib}> "${output}"
        VERBATIM)
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${product}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${output}"
    VEXO_BUNDLE_DIR "${bundle}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${M_EXPORTS}")
  target_link_options(${target} PRIVATE
    -Wl,--exclude-libs,ALL
    -Wl,--version-script=${M_EXPORTS}
    -Wl,--no-undefined)
endfunction()

# The drawing stack inside a shared module, set up once. cairo must be linked in (its fontconfig
# calls bind to our stand-in, hidden in the module); Debian's libcairo.a is position-independent
# except for one PC-relative reference to libc's stderr in a debug printer, which a shared object
# cannot resolve, so modules link a copy whose reference is renamed to a stream of our own
# (adapters/entry/ModuleDrawing.cpp). pixman, FreeType, libpng and zlib, whose archives are not
# position-independent and which never call fontconfig, come as shared libraries.
macro(vexo_module_drawing)
  set(VEXO_MODULE_CAIRO_A ${CMAKE_BINARY_DIR}/libcairo-module.a)
  if(NOT TARGET vexo_module_cairo)
    add_custom_command(OUTPUT ${VEXO_MODULE_CAIRO_A}
      COMMAND ${CMAKE_OBJCOPY} --redefine-sym stderr=vexo_cairo_stderr ${VEXO_CAIRO_A} ${VEXO_MODULE_CAIRO_A}
      DEPENDS ${VEXO_CAIRO_A}
      COMMENT "Preparing cairo for the plug-in modules"
      VERBATIM)
    add_custom_target(vexo_module_cairo DEPENDS ${VEXO_MODULE_CAIRO_A})
  endif()
  pkg_check_modules(VEXO_MODULE_DRAWING REQUIRED pixman-1 freetype2 libpng zlib)
endmacro()

