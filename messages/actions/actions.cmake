# The generated action and activity classes: gen_actions.py turns action_types.tsv into C++ in the build
# tree and fails the build when the table does not check out. Included by messages/CMakeLists.txt after
# the messages target exists.

set(_act_dir ${CMAKE_CURRENT_LIST_DIR})
set(_act_out ${PROJECT_BINARY_DIR}/messages/actions)
set(_act_groups system database camera video contacts time_ranges alarms video_sensors qsm mrv_servers zrq
    illuminators plavik_servers)
set(_act_outputs ${_act_out}/actions.h ${_act_out}/action_readers.h ${_act_out}/action_catalogue.cpp
    ${_act_out}/action_settings.cpp
    ${_act_out}/actions_system.cpp ${_act_out}/actions_camera.cpp ${_act_out}/actions_devices.cpp
    ${_act_out}/action_samples.h ${_act_out}/action_samples.cpp)
foreach(_g ${_act_groups})
  list(APPEND _act_outputs ${_act_out}/act_${_g}.h)
endforeach()

add_custom_command(
  OUTPUT ${_act_outputs}
  COMMAND Python3::Interpreter ${_act_dir}/gen_actions.py
          --table ${_act_dir}/action_types.tsv --check ${_act_dir}/action_types_check.tsv
          --out ${_act_out} --samples
  DEPENDS ${_act_dir}/gen_actions.py ${_act_dir}/action_table.py
          ${_act_dir}/action_types.tsv ${_act_dir}/action_types_check.tsv
  COMMENT "Generating the action classes"
  VERBATIM)

target_sources(messages PRIVATE
  ${_act_out}/action_catalogue.cpp ${_act_out}/actions_system.cpp ${_act_out}/actions_camera.cpp
  ${_act_out}/actions_devices.cpp ${_act_out}/action_settings.cpp)
set(MESSAGES_ACTION_CATALOGUE ON)

# One sample action per type, for tests and benchmarks.
add_library(action_samples STATIC ${_act_out}/action_samples.cpp)
target_link_libraries(action_samples PUBLIC messages)

file(GLOB _act_tests CONFIGURE_DEPENDS ${_act_dir}/tests/*.cpp)
if(_act_tests)
  halcyra_gtest(actions_tests LIBS messages action_samples SOURCES ${_act_tests})
endif()

# The generator refuses tables that do not check out.
add_test(NAME actions_generator_checks COMMAND ${Python3_EXECUTABLE} ${_act_dir}/tests/test_gen_actions.py)
