sk_fuzz_target(prefs_xml ${CMAKE_CURRENT_SOURCE_DIR}/prefs_xml.cpp
  DEPS sk_settings
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/prefs)
