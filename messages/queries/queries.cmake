# The generated state query, state answer and database query, filter and answer classes: gen_queries.py
# turns the tables of this folder into C++ in the build tree and fails the build when they do not check
# out. Included by messages/CMakeLists.txt after the messages target exists.

set(_q_dir ${CMAKE_CURRENT_LIST_DIR})
set(_q_out ${PROJECT_BINARY_DIR}/messages/queries)
set(_q_families state_queries state_answers db_queries db_answers)
set(_q_tables)
set(_q_outputs ${_q_out}/query_classes.h ${_q_out}/query_samples.h ${_q_out}/query_samples.cpp)
set(_q_sources)
foreach(_f ${_q_families})
  list(APPEND _q_tables ${_q_dir}/${_f}.tsv)
  list(APPEND _q_outputs ${_q_out}/${_f}.h ${_q_out}/${_f}.cpp)
  list(APPEND _q_sources ${_q_out}/${_f}.cpp)
endforeach()

add_custom_command(
  OUTPUT ${_q_outputs}
  COMMAND Python3::Interpreter ${_q_dir}/gen_queries.py --tables ${_q_dir} --out ${_q_out} --samples
  DEPENDS ${_q_dir}/gen_queries.py ${_q_tables}
          ${CMAKE_CURRENT_LIST_DIR}/../actions/action_table.py ${CMAKE_CURRENT_LIST_DIR}/../actions/gen_actions.py
  COMMENT "Generating the query and answer classes"
  VERBATIM)

target_sources(messages PRIVATE ${_q_sources})

halcyra_gtest(queries_tests LIBS messages SOURCES ${_q_dir}/tests/query_catalogue_test.cpp
              ${_q_dir}/tests/database_messages_test.cpp ${_q_out}/query_samples.cpp)

# The generator refuses tables that do not check out.
add_test(NAME queries_generator_checks COMMAND ${Python3_EXECUTABLE} ${_q_dir}/tests/test_gen_queries.py)
