sk_fuzz_target(skdisp_resume ${CMAKE_CURRENT_SOURCE_DIR}/skdisp_resume.cpp DEPS sk_slideshow
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/skdisp-resume)
