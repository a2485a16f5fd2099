sk_fuzz_target(sort_cache_file ${CMAKE_CURRENT_SOURCE_DIR}/sort_cache_file.cpp
  DEPS sk_settings
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/sortcache)
