sk_fuzz_target(xml_document ${CMAKE_CURRENT_SOURCE_DIR}/xml_document.cpp DEPS sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/xml)
