sk_fuzz_target(code_replacements ${CMAKE_CURRENT_SOURCE_DIR}/code_replacements.cpp DEPS sk_variables
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/code_replacements)
