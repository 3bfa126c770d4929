# halcyra_string_table(<target> FILES <strings.tsv>... [EXPORT])
# Generates the target's string table from the files (gen_strings.py, which
# fails the build on a malformed line or a repeated id) and adds it to the
# target's sources as `extern const TStringTable <target>_string_table;`
# (dialogs/common/string_table.h; characters other than letters, digits and
# "_" in the target's name become "_").
# EXPORT: the program or shared library also exports the table as
# `halcyra_string_table` and `halcyra_string_table_count` (read with
# LoadStringW); a library with a version script lists both names there. Give it
# to the program or shared library itself: a static library's names are not
# exported by the libraries that link it with --exclude-libs.
set(HALCYRA_GEN_STRINGS ${CMAKE_CURRENT_LIST_DIR}/gen_strings.py CACHE INTERNAL "")

function(halcyra_string_table target)
  cmake_parse_arguments(ARG "EXPORT" "" "FILES" ${ARGN})
  string(MAKE_C_IDENTIFIER "${target}_string_table" symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_strings.cpp)
  set(export)
  if(ARG_EXPORT)
    set(export --export)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
      set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    endif()
  endif()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${HALCYRA_GEN_STRINGS} --symbol ${symbol} --output ${out} ${export} ${ARG_FILES}
    DEPENDS ${HALCYRA_GEN_STRINGS} ${ARG_FILES}
    COMMENT "Generating the string table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
