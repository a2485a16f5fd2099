sk_fuzz_target(old_prefs ${CMAKE_CURRENT_SOURCE_DIR}/old_prefs.cpp
  DEPS sk_settings
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/old-prefs)
