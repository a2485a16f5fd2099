sk_fuzz_target(xorriso_output ${CMAKE_CURRENT_SOURCE_DIR}/xorriso_output.cpp DEPS sk_output
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/xorriso-output)
