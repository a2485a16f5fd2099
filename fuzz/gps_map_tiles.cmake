sk_fuzz_target(gps_map_tiles ${CMAKE_CURRENT_SOURCE_DIR}/gps_map_tiles.cpp DEPS sk_gps
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/gps-map-tiles)
