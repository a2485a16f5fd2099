sk_fuzz_target(gps_log_format ${CMAKE_CURRENT_SOURCE_DIR}/gps_log_format.cpp DEPS sk_gps
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/gps ${SK_TESTDATA}/gps)
