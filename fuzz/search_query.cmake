sk_fuzz_target(search_query ${CMAKE_CURRENT_SOURCE_DIR}/search_query.cpp DEPS sk_search
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/search-query)
