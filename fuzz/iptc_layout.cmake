sk_fuzz_target(iptc_layout ${CMAKE_CURRENT_SOURCE_DIR}/iptc_layout.cpp DEPS sk_iptcdialogs
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/iptc-layouts/stored)
