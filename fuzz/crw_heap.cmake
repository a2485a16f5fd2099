sk_fuzz_target(crw_heap ${CMAKE_CURRENT_SOURCE_DIR}/crw_heap.cpp
  DEPS kiv_formats kiv
  SEEDS ${SK_TESTDATA}/raw/canon/Canon_DigitalRebel_stub.crw ${SK_TESTDATA}/raw/canon/Canon_EOS_D30.crw ${SK_TESTDATA}/damaged/exiv2_issue_1097_poc.crw
        ${CMAKE_SOURCE_DIR}/tests/fixtures/crw/shot_records_past_end.crw ${CMAKE_SOURCE_DIR}/tests/fixtures/crw/shot_records_in_entries.crw)
