sk_fuzz_target(resolution_write ${CMAKE_CURRENT_SOURCE_DIR}/resolution_write.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/exif ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg ${SK_TESTDATA}/jpeg/exif ${SK_TESTDATA}/tiff ${SK_TESTDATA}/psd)
