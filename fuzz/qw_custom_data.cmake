sk_fuzz_target(qw_custom_data ${CMAKE_CURRENT_SOURCE_DIR}/qw_custom_data.cpp DEPS sk_newsagency
  FUZZ_SOURCES NewsAgency/QWCustomData.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
    PkgConfig::MINIZIP Boost::regex
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/qw)
