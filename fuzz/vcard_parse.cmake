sk_fuzz_target(vcard_parse ${CMAKE_CURRENT_SOURCE_DIR}/vcard_parse.cpp DEPS sk_output
  FUZZ_SOURCES Output/EmailAddressBook.cpp Output/EmailVCard.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/vcard)
