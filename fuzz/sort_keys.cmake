sk_fuzz_target(sort_keys ${CMAKE_CURRENT_SOURCE_DIR}/sort_keys.cpp DEPS sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/sortkeys)
