sk_fuzz_target(exif_rewrite ${CMAKE_CURRENT_SOURCE_DIR}/exif_rewrite.cpp
  DEPS sk_metadata kiv_formats kiv
  SEEDS ${SK_TESTDATA}/jpeg/makernote-stubs ${SK_TESTDATA}/jpeg/exif ${CMAKE_SOURCE_DIR}/tests/fixtures/exif/gps_offset_past_end.jpg)
