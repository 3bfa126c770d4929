# halcyra_string_table(<target> FILES <strings.tsv>...)
# Generates the target's string table from the files (gen_strings.py, which
# fails the build on a malformed line or a repeated id) and adds it to the
# target's sources as `extern const TStringTable <target>_string_table;`
# (dialogs/common/string_table.h; characters other than letters, digits and
# "_" in the target's name become "_").
set(HALCYRA_GEN_STRINGS ${CMAKE_CURRENT_LIST_DIR}/gen_strings.py CACHE INTERNAL "")

function(halcyra_string_table target)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  string(MAKE_C_IDENTIFIER "${target}_string_table" symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_strings.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${HALCYRA_GEN_STRINGS} --symbol ${symbol} --output ${out} ${ARG_FILES}
    DEPENDS ${HALCYRA_GEN_STRINGS} ${ARG_FILES}
    COMMENT "Generating the string table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
