sk_fuzz_target(jpeg_rotate ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_rotate.cpp
  DEPS kiv_formats kiv PkgConfig::TURBOJPEG
  SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg-rotate ${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg
        ${SK_TESTDATA}/jpeg/makernote-stubs ${SK_TESTDATA}/jpeg/progressive/Nikon_D300_progressive.jpg
        ${SK_TESTDATA}/jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg ${SK_TESTDATA}/jpeg/exif/Kodak_DC240_exif-org.jpg
        ${SK_TESTDATA}/jpeg/orientation/landscape_6.jpg ${SK_TESTDATA}/jpeg/gps/FurnaceCreekInn.jpg)
