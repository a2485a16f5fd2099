sk_fuzz_target(skdisp_resume ${CMAKE_CURRENT_SOURCE_DIR}/skdisp_resume.cpp DEPS sk_slideshow
  FUZZ_SOURCES Slideshow/PhotoDisplayerFolder.cpp
  FUZZ_DEPS sk_document sk_cache sk_variables sk_metadata kiv_formats kiv sk_settings sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/skdisp-resume)
