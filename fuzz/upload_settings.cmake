sk_fuzz_target(upload_settings ${CMAKE_CURRENT_SOURCE_DIR}/upload_settings.cpp DEPS sk_scripting
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/upload-settings)
