# The compile options of test programs (the shared precompiled header needs the
# same on every one of them). The test build leaves their own sources
# unoptimised: the code they test comes optimised from the libraries, and most
# of their compile time goes to optimising the test macros' code.
function(halcyra_test_flags target)
  # Eight test sources a compile: each pays for the shared headers once.
  # (A fixture in one source's anonymous namespace then belongs to the unit.)
  if(HALCYRA_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(HALCYRA_DEBUG_INFO)
    target_compile_options(${target} PRIVATE -O1 -g1)
  else()
    target_compile_options(${target} PRIVATE -O0 -g0)
  endif()
endfunction()

# CTest starts a GoogleTest program through cmake/test_launcher.sh
# (gtest_discover_tests takes the target's launcher for the listing after the
# build and for the tests): what the libraries it links write to standard
# error at load stays out of the build's output. Set before gtest_discover_tests.
function(halcyra_test_launcher target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/test_launcher.sh)
endfunction()

# HALCYRA_TEST_SUBSET names a file of lines "<test program> <sources...>"
# (paths from the source root): the programs it lists are built from those
# sources only (tools/sanitize.sh thread --ci, a build of a few suites).
set(HALCYRA_TEST_SUBSET "" CACHE FILEPATH "List of test programs and the sources they are built from here")
if(HALCYRA_TEST_SUBSET)
  # A change of the list configures the build again.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HALCYRA_TEST_SUBSET})
endif()
function(_halcyra_test_subset_sources name sources_var)
  if(NOT HALCYRA_TEST_SUBSET)
    return()
  endif()
  file(STRINGS ${HALCYRA_TEST_SUBSET} lines REGEX "^${name} ")
  if(NOT lines)
    return()
  endif()
  string(REPLACE " " ";" words "${lines}")
  list(POP_FRONT words)
  list(TRANSFORM words PREPEND ${PROJECT_SOURCE_DIR}/)
  set(${sources_var} ${words} PARENT_SCOPE)
endfunction()

# halcyra_gtest(<name> LIBS <libs...> [SOURCES <files...>] [TEST_FILTER <filter>])
# One GoogleTest program per library: every tests/*.cpp beside the library's sources.
# TEST_FILTER: a --gtest_filter expression for the tests CTest lists (tests
# that only a script can run, against what it starts, are left to that script).
# Every parameterised test names its cases (a name generator) and CTest takes
# those names, not the printed parameter values.
function(halcyra_gtest name)
  cmake_parse_arguments(ARG "" "TEST_FILTER" "LIBS;SOURCES" ${ARGN})
  set(filter NO_PRETTY_VALUES)
  if(ARG_TEST_FILTER)
    list(APPEND filter TEST_FILTER "${ARG_TEST_FILTER}")
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  _halcyra_test_subset_sources(${name} ARG_SOURCES)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # Test programs build faster with light optimisation and one precompiled header
  # that all of them share.
  halcyra_test_flags(${name})
  if(NOT TARGET halcyra_test_pch)
    set(source ${PROJECT_BINARY_DIR}/halcyra_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Generated: owns the test programs' precompiled header.\nint main() { return 0; }\n")
    add_executable(halcyra_test_pch ${source})
    target_link_libraries(halcyra_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    set_target_properties(halcyra_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/pch)
    target_precompile_headers(halcyra_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map>
                              <memory> <thread> <chrono> <functional>)
    halcyra_test_flags(halcyra_test_pch)
  endif()
  target_precompile_headers(${name} REUSE_FROM halcyra_test_pch)
  halcyra_test_launcher(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${filter}
    PROPERTIES ENVIRONMENT "HALCYRA_BIN_DIR=${PROJECT_BINARY_DIR}/bin;HALCYRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# halcyra_library(<name> STATIC|SHARED LIBS <libs...>)
# Sources: every *.cpp in the folder (not tests/).
function(halcyra_library name kind)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
endfunction()

# halcyra_framework_deliverable(<target> <deliverable name>)
# Links the framework into a deliverable and names the deliverable, so the
# framework uses that deliverable's forms (framework/base/deliverable.h) from load on.
function(halcyra_framework_deliverable target name)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_zantor_deliverable.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
    "// Generated: the deliverable that this target builds.\nextern \"C\" __attribute__((visibility(\"hidden\"))) const char zantor_build_deliverable[] = \"${name}\";\n")
  target_sources(${target} PRIVATE ${source})
  target_link_libraries(${target} PRIVATE framework)
endfunction()

# halcyra_version_record(<target> [VERSION a.b.c.d] [STAMP text])
# Gives a program or library its version record and build stamp, exported under
# fixed names that the framework finds with dlsym (TFileVersionInfo,
# GetBuildStampResource); protected, so that the module's own references stay
# on its own record where the program that loads it exports the same names. The version defaults to the project's; the target
# property HALCYRA_VERSION keeps it for the target's language modules.
function(halcyra_version_record target)
  cmake_parse_arguments(ARG "" "VERSION;STAMP" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION}")
  endif()
  string(REPLACE "." ";" parts "${ARG_VERSION};0;0;0;0")
  list(FILTER parts EXCLUDE REGEX "^$")
  list(GET parts 0 v0)
  list(GET parts 1 v1)
  list(GET parts 2 v2)
  list(GET parts 3 v3)
  math(EXPR ms "(${v0} << 16) | ${v1}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR ls "(${v2} << 16) | ${v3}" OUTPUT_FORMAT HEXADECIMAL)
  string(LENGTH "${ARG_STAMP}" stamp_size)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    set(file_type 1)
  else()
    set(file_type 2)
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT [[
// Generated: the version record and build stamp of @target@.
#define EXPORT __attribute__((visibility("protected"), used))
extern "C" {
EXPORT extern const unsigned int halcyra_fixed_file_info[13] = {
    0xFEEF04BDu, 0x10000u, @ms@u, @ls@u, @ms@u, @ls@u, 0x3Fu, 0u, 0x40004u, @file_type@u, 0u, 0u, 0u};
EXPORT extern const unsigned char halcyra_build_stamp[] = "@ARG_STAMP@";
EXPORT extern const unsigned int halcyra_build_stamp_size = @stamp_size@u;
}
]] @ONLY)
  target_sources(${target} PRIVATE ${source})
  set_target_properties(${target} PROPERTIES HALCYRA_VERSION "${v0}.${v1}.${v2}.${v3}")
  if(kind STREQUAL "EXECUTABLE")
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endfunction()

# halcyra_language_module(<library target> <language> <strings.tsv> [VERSION a.b.c.d | NOVERSION])
# Builds the language module <language> of a shared library beside it: a
# shared library that holds only a string table (halcyra_string_table ...
# EXPORT, from the strings file) and a version record, named like the library
# with the extension replaced by "." + <language> (libMrvActionsDlgs.so ->
# libMrvActionsDlgs.DEU). The version record is the library's own (as
# halcyra_version_record gave it, read at the end of the calling folder; none
# when the library has none), unless VERSION gives another or NOVERSION none.
# Target: <library target>_<language>; building the library builds it.
function(halcyra_language_module library language strings)
  cmake_parse_arguments(ARG "NOVERSION" "VERSION" "" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR (ARG_NOVERSION AND ARG_VERSION))
    message(FATAL_ERROR "halcyra_language_module(${library} ${language}): unexpected arguments ${ARGN}")
  endif()
  if(NOT language MATCHES "^[A-Za-z0-9]+$")
    message(FATAL_ERROR "halcyra_language_module(${library}): the language '${language}' is not letters and digits")
  endif()
  get_filename_component(strings "${strings}" ABSOLUTE)
  set(module ${library}_${language})
  add_library(${module} SHARED)
  halcyra_string_table(${module} FILES ${strings} EXPORT)
  target_include_directories(${module} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${module} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "$<TARGET_FILE_PREFIX:${library}>$<TARGET_FILE_BASE_NAME:${library}>"
    SUFFIX ".${language}"
    LIBRARY_OUTPUT_DIRECTORY "$<TARGET_FILE_DIR:${library}>")
  add_dependencies(${library} ${module})
  if(ARG_VERSION)
    halcyra_version_record(${module} VERSION ${ARG_VERSION})
  elseif(NOT ARG_NOVERSION)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _halcyra_language_module_version [[${module}]] [[${library}]])")
  endif()
endfunction()

# The library's version record for its language module, once the folder that
# made both is read.
function(_halcyra_language_module_version module library)
  get_target_property(version ${library} HALCYRA_VERSION)
  if(NOT version STREQUAL "version-NOTFOUND")
    halcyra_version_record(${module} VERSION ${version})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/standard_headers.cmake)

function(halcyra_directory_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    halcyra_directory_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# halcyra_share_standard_headers(): the libraries and programs without a
# precompiled header of their own parse the standard headers once, from one
# precompiled header for libraries and one for programs (position-independent
# code differs between them). Called once, after every folder is added.
function(halcyra_share_standard_headers)
  set(headers)
  foreach(h ${HALCYRA_STANDARD_HEADERS})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  halcyra_directory_targets(${PROJECT_SOURCE_DIR} targets)
  get_property(project_options DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  # GCC 12 takes the standard headers' code from a precompiled header without
  # its system-header status and then warns wrongly (-Warray-bounds) about some
  # string operations inlined into these sources, which are compiled without it.
  set(unshared compat/service.cpp compat/outside/TaviMrv/tavi_mrv.cpp framework/rtsp/rtsp_exchange.cpp
      opc/opc_server.cpp platform/dbi/media/mpeg2_signature.cpp
      compat/outside/PlxMediaProcessor/signed_stream_check.cpp setup/toolkit/registry/registry_export.cpp)
  list(TRANSFORM unshared PREPEND ${PROJECT_SOURCE_DIR}/)
  set(source ${PROJECT_BINARY_DIR}/halcyra_standard_pch.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Generated: owns the standard headers' precompiled header.\nint main() { return 0; }\n")
  add_library(halcyra_library_pch STATIC ${source})
  add_executable(halcyra_program_pch ${source})
  set_target_properties(halcyra_program_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/pch)
  foreach(owner halcyra_library_pch halcyra_program_pch)
    target_precompile_headers(${owner} PRIVATE ${headers})
  endforeach()
  foreach(target ${targets})
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "EXECUTABLE")
      set(owner halcyra_program_pch)
    elseif(kind MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      set(owner halcyra_library_pch)
    else()
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(inlines ${target} VISIBILITY_INLINES_HIDDEN)
    get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
    get_target_property(sources ${target} SOURCES)
    set(cxx ${sources})
    list(FILTER cxx INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    set(c ${sources})
    list(FILTER c INCLUDE REGEX "\\.c$")
    # Only where every option that the header's validity depends on is the project's.
    if(own OR reused OR NOT "${options}" STREQUAL "${project_options}" OR c OR NOT cxx OR NOT visibility STREQUAL "hidden" OR NOT inlines OR NOT pic)
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
    set_source_files_properties(${unshared} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    list(APPEND shared ${target})
  endforeach()
  list(LENGTH shared count)
  message(STATUS "Standard headers precompiled for ${count} targets")
endfunction()

# The Qt headers the host's sources use, precompiled once for the host and once
# for all Qt checks (half the time of the whole QtWidgets module).
set(HALCYRA_QT_HEADERS <QApplication> <QCheckBox> <QComboBox> <QDateEdit> <QDialog> <QFileDialog> <QGridLayout>
    <QGroupBox> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMenuBar> <QMessageBox> <QPainter>
    <QPlainTextEdit> <QProgressBar> <QPushButton> <QRadioButton> <QSpinBox> <QStatusBar> <QStyledItemDelegate>
    <QTabWidget> <QTableWidget> <QTimer> <QToolBar> <QTreeWidget>)

# halcyra_qt_test(<test program>): the compile options of a Qt check and the one
# precompiled header all of them share (GoogleTest, the host's Qt headers and
# QTest), made once, and the shared main of dialogs/common/qt_test_main. Qt's test module defines the test's own folders, which
# differ per program and would make the header unusable; no check finds its
# data through them.
function(halcyra_qt_test target)
  # Every test of the folder carries the label "qt" (tools/qt_font_set.sh runs them).
  set_property(DIRECTORY APPEND PROPERTY LABELS qt)
  halcyra_test_flags(${target})
  halcyra_test_launcher(${target})
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  if(NOT TARGET halcyra_qt_test_pch)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
    set(source ${PROJECT_BINARY_DIR}/halcyra_qt_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Generated: owns the Qt checks' precompiled header.\nint main() { return 0; }\n")
    add_executable(halcyra_qt_test_pch ${source})
    target_link_libraries(halcyra_qt_test_pch PRIVATE Qt6::Widgets Qt6::Test GTest::gtest Threads::Threads)
    set_target_properties(halcyra_qt_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/pch)
    halcyra_test_flags(halcyra_qt_test_pch)
    target_compile_options(halcyra_qt_test_pch PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
    target_precompile_headers(halcyra_qt_test_pch PRIVATE <gtest/gtest.h> ${HALCYRA_QT_HEADERS} <QScrollBar> <QSlider>
                              <QTest> <QToolButton> <functional> <string> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM halcyra_qt_test_pch)
  # The shared main (an archive member, so a program with its own main keeps it).
  if(NOT TARGET halcyra_qt_test_main)
    add_library(halcyra_qt_test_main STATIC ${PROJECT_SOURCE_DIR}/dialogs/common/qt_test_main/main.cpp)
    target_link_libraries(halcyra_qt_test_main PRIVATE Qt6::Widgets GTest::gtest)
    halcyra_test_flags(halcyra_qt_test_main)
  endif()
  target_link_libraries(${target} PRIVATE halcyra_qt_test_main)
endfunction()
