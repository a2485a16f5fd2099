sk_fuzz_target(jpeg_thumbnail ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_thumbnail.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg ${SK_TESTDATA}/jpeg/exif ${SK_TESTDATA}/damaged)
