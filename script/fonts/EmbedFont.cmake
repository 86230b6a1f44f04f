# Writes a C++ source holding a font file's bytes as read-only data; fails on an unexpected size.
#   cmake -DINPUT=<font> -DOUTPUT=<cpp> -DEXPECTED_SIZE=<bytes> -DSYMBOL=<name> -P EmbedFont.cmake
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "built-in font not found: ${INPUT} (install ttf-bitstream-vera)")
endif()
file(SIZE "${INPUT}" size)
if(NOT size EQUAL EXPECTED_SIZE)
  message(FATAL_ERROR "built-in font ${INPUT} is ${size} bytes, expected ${EXPECTED_SIZE}")
endif()
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the single line every 24 bytes to keep the file readable for tools (CMake's regular
# expressions have no counted repetition, so the pattern is spelled out).
string(REPEAT "0x[0-9a-f][0-9a-f]," 24 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstdint>\n"
  "namespace vexo {\n"
  "extern const unsigned char ${SYMBOL}Data[];\n"
  "extern const int32_t ${SYMBOL}Size;\n"
  "alignas(16) const unsigned char ${SYMBOL}Data[${EXPECTED_SIZE}] = {\n${bytes}\n};\n"
  "const int32_t ${SYMBOL}Size = ${EXPECTED_SIZE};\n"
  "}  // namespace vexo\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
