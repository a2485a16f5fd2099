sk_fuzz_target(xorriso_output ${CMAKE_CURRENT_SOURCE_DIR}/xorriso_output.cpp DEPS sk_output
  FUZZ_SOURCES Output/DiscBurn.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/xorriso-output)
