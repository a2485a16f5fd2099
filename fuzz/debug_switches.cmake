sk_fuzz_target(debug_switches ${CMAKE_CURRENT_SOURCE_DIR}/debug_switches.cpp DEPS sk_foundation
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/debugswitches)
