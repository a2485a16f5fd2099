sk_fuzz_target(watermark_settings ${CMAKE_CURRENT_SOURCE_DIR}/watermark_settings.cpp
  DEPS sk_output
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/watermark)
