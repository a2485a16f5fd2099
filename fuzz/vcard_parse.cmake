sk_fuzz_target(vcard_parse ${CMAKE_CURRENT_SOURCE_DIR}/vcard_parse.cpp DEPS sk_output
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/vcard)
