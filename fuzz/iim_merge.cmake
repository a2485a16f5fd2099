sk_fuzz_target(iim_merge ${CMAKE_CURRENT_SOURCE_DIR}/iim_merge.cpp
  DEPS sk_metadata
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/iim)
