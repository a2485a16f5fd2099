sk_fuzz_target(burn_additional_files ${CMAKE_CURRENT_SOURCE_DIR}/burn_additional_files.cpp DEPS sk_output
  FUZZ_SOURCES Output/BurnAdditionalFiles.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/burn-additional-files)
