sk_fuzz_target(image_resources ${CMAKE_CURRENT_SOURCE_DIR}/image_resources.cpp
  DEPS sk_metadata kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/exif ${SK_TESTDATA}/jpeg/iptc ${SK_TESTDATA}/psd)
