sk_fuzz_target(gps_gpx ${CMAKE_CURRENT_SOURCE_DIR}/gps_gpx.cpp DEPS sk_gps
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/gps ${SK_TESTDATA}/gps)
