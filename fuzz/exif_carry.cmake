sk_fuzz_target(exif_carry ${CMAKE_CURRENT_SOURCE_DIR}/exif_carry.cpp
  DEPS sk_metadata kiv
  SEEDS ${SK_TESTDATA}/jpeg/makernote-stubs ${SK_TESTDATA}/jpeg/exif ${SK_TESTDATA}/tiff ${SK_TESTDATA}/raw/panasonic
    ${SK_TESTDATA}/psd ${SK_TESTDATA}/png ${SK_TESTDATA}/raw/sigma
    ${SK_TESTDATA}/raw/dng ${SK_TESTDATA}/damaged ${SK_TESTDATA}/raw/canon/Canon_DigitalRebel_stub.crw
    ${SK_TESTDATA}/raw/canon/Canon_EOS_D30.crw ${CMAKE_SOURCE_DIR}/tests/fixtures/crw
    # Casio notes of their own order, an Olympus note reaching past its segment, a
    # Panasonic note a value runs into from before it
    ${SK_TESTDATA2}/jpeg/Casio_EX-100_mn.jpg ${SK_TESTDATA2}/jpeg/Casio_QV-R51_preview.jpg
    ${SK_TESTDATA2}/jpeg/Olympus_C40Z_empty_interop.jpg ${SK_TESTDATA2}/jpeg/Panasonic_DMC-LX2_xptitle_accents.jpg)
