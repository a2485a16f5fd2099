sk_fuzz_target(exif_ifd ${CMAKE_CURRENT_SOURCE_DIR}/exif_ifd.cpp
  DEPS sk_metadata kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/exif ${SK_TESTDATA}/jpeg ${SK_TESTDATA}/raw ${SK_TESTDATA}/tiff ${SK_TESTDATA}/damaged)
