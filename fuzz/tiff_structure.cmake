sk_fuzz_target(tiff_structure ${CMAKE_CURRENT_SOURCE_DIR}/tiff_structure.cpp
  DEPS kiv_formats kiv
  SEEDS ${SK_TESTDATA}/tiff/multipage.tiff ${SK_TESTDATA}/tiff/ExifTool_BE.tif ${SK_TESTDATA}/tiff/GeoTiff.tif ${SK_TESTDATA}/tiff/palette-1c-8b_BE.tiff ${SK_TESTDATA}/damaged/exiv2_crash-001.tiff ${SK_TESTDATA}/damaged/pillow_crash-0e16d3bf.tif ${SK_TESTDATA}/damaged/mex_fuzz_tiff_15e5cd04.bin ${SK_TESTDATA}/../testdata2/tiff/ojpeg_tiled_BE.tif)
