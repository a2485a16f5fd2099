sk_fuzz_target(iptc_layout ${CMAKE_CURRENT_SOURCE_DIR}/iptc_layout.cpp DEPS sk_iptcdialogs
  FUZZ_SOURCES IPTCDialogs/CustomizedIPTCLayout.cpp IPTCDialogs/DefaultIPTCLayouts.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/iptc-layouts/stored)
