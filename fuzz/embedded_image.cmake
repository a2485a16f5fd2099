sk_fuzz_target(embedded_image ${CMAKE_CURRENT_SOURCE_DIR}/embedded_image.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/embedded ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg/fpxr-screen-nail-cut-short.jpg ${SK_TESTDATA}/jpeg/exif/Kodak_Z1012_IS.jpg)
