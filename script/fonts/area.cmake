# Font store build step: Bitstream Vera Sans becomes read-only data of the program.
set(VEXO_BUILTIN_FONT /usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf CACHE FILEPATH
  "Bitstream Vera Sans (Vera.ttf, 65,932 bytes) built into the font store")
set(VEXO_BUILTIN_FONT_CPP ${CMAKE_CURRENT_BINARY_DIR}/fonts/BuiltinFont.cpp)
add_custom_command(
  OUTPUT ${VEXO_BUILTIN_FONT_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fonts
  COMMAND ${CMAKE_COMMAND} -DINPUT=${VEXO_BUILTIN_FONT} -DOUTPUT=${VEXO_BUILTIN_FONT_CPP}
          -DEXPECTED_SIZE=65932 -DSYMBOL=builtinFont -P ${CMAKE_CURRENT_LIST_DIR}/EmbedFont.cmake
  DEPENDS ${VEXO_BUILTIN_FONT} ${CMAKE_CURRENT_LIST_DIR}/EmbedFont.cmake
  COMMENT "Embedding the built-in font"
  VERBATIM)

# The store lives in `script`; the fontconfig object library carries its own copy too, so
# every executable that links the drawing stack resolves the store even without `script`
# (the linker then never pulls the archive's duplicate members).
file(GLOB VEXO_FONT_STORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
if(TARGET script)
  target_sources(script PRIVATE ${VEXO_BUILTIN_FONT_CPP})
endif()
if(TARGET script_fontconfig)
  target_sources(script_fontconfig PRIVATE ${VEXO_FONT_STORE_SOURCES} ${VEXO_BUILTIN_FONT_CPP})
endif()
