sk_fuzz_target(cache_file_names ${CMAKE_CURRENT_SOURCE_DIR}/cache_file_names.cpp DEPS sk_cache
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/cachefilenames)
