sk_fuzz_target(resource_fork_blank ${CMAKE_CURRENT_SOURCE_DIR}/resource_fork_blank.cpp
  DEPS kiv
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/resource-fork)
