sk_fuzz_target(movie_xmp ${CMAKE_CURRENT_SOURCE_DIR}/movie_xmp.cpp
  DEPS kiv_formats kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/movie ${SK_TESTDATA}/video ${SK_TESTDATA}/damaged/exiv2_ghsa_crmj_poc.mov ${SK_TESTDATA}/damaged/exiv2_issue_2393_poc.mp4
  ${SK_TESTDATA}/damaged/mex_fuzz_avi_2ad10001.bin ${SK_TESTDATA}/damaged/mex_fuzz_mp4_3d56d04b.bin)
