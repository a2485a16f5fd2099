sk_fuzz_target(settings_archive ${CMAKE_CURRENT_SOURCE_DIR}/settings_archive.cpp DEPS sk_settings
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/settings-archive)
