# Building the loadable module (or bundle) of one plug-in format.

# Reads the product's display name from the one identity header in core/ into <var>, so bundle
# and module file names follow the product identity the code uses.
function(vexo_product_name var)
  set(header ${CMAKE_SOURCE_DIR}/core/include/vexo/ProductIdentity.h)
  file(STRINGS ${header} line REGEX "kProductName\\[\\] = \"[^\"]+\"")
  if(NOT line MATCHES "kProductName\\[\\] = \"([^\"]+)\"")
    message(FATAL_ERROR "no kProductName in ${header}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# vexo_add_plugin_module(<target> ENTRY <object library> EXPORTS <version script>
#                        [LIBS <libraries>...] [BUNDLE_SUFFIX <.vst3>] [BUNDLE_SUBDIR <dir>])
# One shared module "<product name>.so" for a plug-in format: the format's entry objects and the
# core's objects, linked as objects rather than from archives so the core's createToolkitPlugin
# export survives --exclude-libs; the version script then hides every other symbol, and
# everything is compiled with hidden visibility. With BUNDLE_SUFFIX the module goes into the
# bundle folder "<build>/<product name><suffix>/<subdir>"; without, into the build folder. The
# target's VEXO_BUNDLE_DIR property names the bundle folder (or the module's folder).
function(vexo_add_plugin_module target)
  cmake_parse_arguments(M "" "ENTRY;EXPORTS;BUNDLE_SUFFIX;BUNDLE_SUBDIR" "LIBS" ${ARGN})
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
  add_library(${target} MODULE $<TARGET_OBJECTS:${M_ENTRY}> $<TARGET_OBJECTS:core>)
  target_link_libraries(${target} PRIVATE ${M_LIBS})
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
