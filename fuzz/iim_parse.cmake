sk_fuzz_target(iim_parse ${CMAKE_CURRENT_SOURCE_DIR}/iim_parse.cpp
  DEPS sk_metadata
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/iim)
