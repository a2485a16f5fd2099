sk_fuzz_target(saveas_iim ${CMAKE_CURRENT_SOURCE_DIR}/saveas_iim.cpp
  DEPS kiv_formats kiv
  SEEDS ${SK_TESTDATA}/jpeg/iptc ${SK_TESTDATA}/tiff/PhaseOne_P45plus.tif ${SK_TESTDATA}/psd/Photoshop_stub.psd
    ${SK_TESTDATA}/damaged/broken1.jpg)
