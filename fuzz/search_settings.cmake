sk_fuzz_target(search_settings ${CMAKE_CURRENT_SOURCE_DIR}/search_settings.cpp DEPS sk_search
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/search-settings)
