sk_fuzz_target(burn_additional_files ${CMAKE_CURRENT_SOURCE_DIR}/burn_additional_files.cpp DEPS sk_output
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/burn-additional-files)
