sk_fuzz_target(watermark_settings ${CMAKE_CURRENT_SOURCE_DIR}/watermark_settings.cpp
  DEPS sk_output
  FUZZ_SOURCES Output/Watermarker.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/watermark)
