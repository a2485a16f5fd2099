sk_fuzz_target(jpeg_eighth ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_eighth.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg-eighth ${SK_TESTDATA}/damaged/image01088.jpg
        ${SK_TESTDATA2}/damaged/jpeg_dc_predictor_overflow.jpg ${SK_TESTDATA2}/jpeg/Canon_PowerShot_G3.jpg)
