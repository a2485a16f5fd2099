sk_fuzz_target(qw_custom_data ${CMAKE_CURRENT_SOURCE_DIR}/qw_custom_data.cpp DEPS sk_newsagency
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/qw)
