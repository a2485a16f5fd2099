sk_fuzz_target(maker_notes ${CMAKE_CURRENT_SOURCE_DIR}/maker_notes.cpp
  DEPS sk_metadata kiv_formats kiv
  SEEDS ${SK_TESTDATA}/jpeg/makernote-stubs ${SK_TESTDATA}/jpeg/exif ${CMAKE_SOURCE_DIR}/tests/fixtures/makernotes)
