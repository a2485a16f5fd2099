sk_fuzz_target(tiff_rewrite ${CMAKE_CURRENT_SOURCE_DIR}/tiff_rewrite.cpp
  DEPS kiv_formats kiv
  SEEDS ${SK_TESTDATA}/tiff/ExifTool_BE.tif ${SK_TESTDATA}/tiff/Canon_5D3_iptc_icc_xmp.tif ${SK_TESTDATA}/tiff/Fujifilm_X-T2_tifftag-photoshop.tiff ${SK_TESTDATA}/raw/nikon/Nikon_D70_stub.nef ${SK_TESTDATA}/tiff/quad-lzw_BE.tiff ${SK_TESTDATA}/damaged/exiv2_crash-001.tiff ${SK_TESTDATA}/damaged/pillow_crash-0e16d3bf.tif ${SK_TESTDATA}/damaged/mex_fuzz_tiff_15e5cd04.bin
    ${CMAKE_SOURCE_DIR}/tests/fixtures/slow-xmp-parse)
