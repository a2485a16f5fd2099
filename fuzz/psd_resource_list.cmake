sk_fuzz_target(psd_resource_list ${CMAKE_CURRENT_SOURCE_DIR}/psd_resource_list.cpp
  DEPS kiv_formats kiv
  SEEDS ${SK_TESTDATA}/psd ${SK_TESTDATA}/damaged/exiv2_issue_855_poc.psd)
