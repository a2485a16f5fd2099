sk_fuzz_target(image_prefs_xml ${CMAKE_CURRENT_SOURCE_DIR}/image_prefs_xml.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/image-prefs/xml)
