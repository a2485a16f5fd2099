sk_fuzz_target(search_attributes ${CMAKE_CURRENT_SOURCE_DIR}/search_attributes.cpp DEPS sk_search
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/search-attributes)
