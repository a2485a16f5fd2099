sk_fuzz_target(preferences_presets ${CMAKE_CURRENT_SOURCE_DIR}/preferences_presets.cpp DEPS sk_settings
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/preferences-presets)
