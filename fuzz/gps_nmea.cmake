sk_fuzz_target(gps_nmea ${CMAKE_CURRENT_SOURCE_DIR}/gps_nmea.cpp DEPS sk_gps
  FUZZ_SOURCES GPS/GPSCoordinate.cpp GPS/GPSLogReader.cpp GPS/GPSSetupSettings.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
    PkgConfig::CURL PkgConfig::GLIB
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/gps ${SK_TESTDATA}/gps)
