sk_fuzz_target(type_by_content ${CMAKE_CURRENT_SOURCE_DIR}/type_by_content.cpp
  DEPS kiv_formats kiv
  SEEDS ${SK_TESTDATA}/raw/dng ${SK_TESTDATA}/tiff/quad-lzw_BE.tiff ${SK_TESTDATA}/tiff/BigTIFF_stub.btf ${SK_TESTDATA}/raw/canon/Canon_EOS_M50_stub.cr3 ${SK_TESTDATA}/psd/32bit.psb ${SK_TESTDATA}/raw/minolta/KonicaMinolta_DiMAGE_A2_stub.mrw ${SK_TESTDATA}/damaged/mex_fuzz_tiff_15e5cd04.bin ${SK_TESTDATA}/damaged/mex_fuzz_mp4_3d56d04b.bin ${SK_TESTDATA}/damaged/mex_fuzz_avi_2ad10001.bin ${SK_TESTDATA}/damaged/exiv2_crash-001.tiff ${SK_TESTDATA}/damaged/exiv2_issue_2393_poc.mp4)
