sk_fuzz_target(search_attributes ${CMAKE_CURRENT_SOURCE_DIR}/search_attributes.cpp DEPS sk_search
  FUZZ_SOURCES Search/SKMetadataAttributes.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
    PkgConfig::SQLITE3
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/search-attributes)
