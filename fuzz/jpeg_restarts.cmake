sk_fuzz_target(jpeg_restarts ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_restarts.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg-restarts ${SK_TESTDATA}/jpeg/exif/Olympus_E-P3.jpg
        ${SK_TESTDATA}/damaged/corrupted.jpg ${SK_TESTDATA2}/jpeg/Casio_EX-FH20_iim.jpg)
