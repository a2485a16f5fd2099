sk_fuzz_target(search_query ${CMAKE_CURRENT_SOURCE_DIR}/search_query.cpp DEPS sk_search
  FUZZ_SOURCES Search/SKQueryEval.cpp Search/SKQueryParser.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
    PkgConfig::SQLITE3
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/search-query)
