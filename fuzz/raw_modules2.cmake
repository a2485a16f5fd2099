sk_fuzz_target(raw_modules2 ${CMAKE_CURRENT_SOURCE_DIR}/raw_modules2.cpp
  DEPS kiv_formats kiv
  SEEDS ${SK_TESTDATA}/raw/fujifilm/Fujifilm_S5Pro_stub.raf ${SK_TESTDATA}/raw/sigma/Sigma_DP2_stub.x3f ${SK_TESTDATA}/raw/sigma/Sigma_SD10_stub.x3f ${SK_TESTDATA}/raw/panasonic/Panasonic_DMC-LX3_stub.rw2 ${SK_TESTDATA}/damaged/exiv2_issue_839_poc.rw2 ${SK_TESTDATA}/damaged/exiv2_issue_857_poc.raf ${SK_TESTDATA}/raw/kyocera/Kyocera_N_Digital_stub.raw)
