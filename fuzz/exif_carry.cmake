sk_fuzz_target(exif_carry ${CMAKE_CURRENT_SOURCE_DIR}/exif_carry.cpp
  DEPS sk_metadata kiv
  SEEDS ${SK_TESTDATA}/jpeg/makernote-stubs ${SK_TESTDATA}/jpeg/exif ${SK_TESTDATA}/tiff ${SK_TESTDATA}/raw/panasonic
    ${SK_TESTDATA}/psd ${SK_TESTDATA}/png ${SK_TESTDATA}/raw/sigma
    ${SK_TESTDATA}/raw/dng ${SK_TESTDATA}/damaged ${SK_TESTDATA}/raw/canon/Canon_DigitalRebel_stub.crw
    ${SK_TESTDATA}/raw/canon/Canon_EOS_D30.crw ${CMAKE_SOURCE_DIR}/tests/fixtures/crw)
