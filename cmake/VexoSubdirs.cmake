# Folder helpers: each area owns its CMakeLists.txt, so parallel work never edits a shared list.

# Adds every folder under ROOT (any depth) that has a CMakeLists.txt; such lists must not
# add_subdirectory() their own children.
function(vexo_add_all_below root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(d ${l} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${d})
    add_subdirectory(${d} ${CMAKE_BINARY_DIR}/${rel})
  endforeach()
endfunction()

# A GoogleTest executable registered with CTest.
#   vexo_add_gtest(NAME name SOURCES ... LIBS ... [DRAWING] [LABELS ...])
# DRAWING links the static cairo stack together with our fontconfig stand-in.
function(vexo_add_gtest)
  cmake_parse_arguments(T "DRAWING" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  if(T_DRAWING)
    vexo_link_drawing(${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# A libFuzzer target, built only in the clang fuzz configuration; CI runs it briefly.
#   vexo_add_fuzzer(NAME name SOURCES ... LIBS ... [INCLUDES dir ...] [DRAWING] [CORPUS dir])
# INCLUDES serves fuzzers that compile a library's sources themselves (for its coverage).
function(vexo_add_fuzzer)
  cmake_parse_arguments(F "DRAWING" "NAME;CORPUS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT VEXO_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${F_NAME} PRIVATE ${F_INCLUDES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  if(F_DRAWING)
    vexo_link_drawing(${F_NAME})
  endif()
  set_property(GLOBAL APPEND PROPERTY VEXO_FUZZERS ${F_NAME})
  if(F_CORPUS)
    set_property(TARGET ${F_NAME} PROPERTY VEXO_CORPUS ${F_CORPUS})
  endif()
endfunction()
