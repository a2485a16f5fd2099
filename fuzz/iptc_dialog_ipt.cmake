sk_fuzz_target(iptc_dialog_ipt ${CMAKE_CURRENT_SOURCE_DIR}/iptc_dialog_ipt.cpp DEPS sk_iptcdialogs
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/iim)
