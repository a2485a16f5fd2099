sk_fuzz_target(gps_nmea ${CMAKE_CURRENT_SOURCE_DIR}/gps_nmea.cpp DEPS sk_gps
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/gps ${SK_TESTDATA}/gps)
