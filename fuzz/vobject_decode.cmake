sk_fuzz_target(vobject_decode ${CMAKE_CURRENT_SOURCE_DIR}/vobject_decode.cpp
  DEPS sk_settings
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/vobject)
