# One target a module, as the program gives a raw file to one module: an input that
# went through all fourteen had LibRaw parse its header up to six times over.
foreach(_module NEF NRW CR2 ORF ERF MOS PEF SR2 ARW SRF Sinar SRW IIQ DNG)
  string(TOLOWER "${_module}" _name)
  sk_fuzz_target(raw_${_name} ${CMAKE_CURRENT_SOURCE_DIR}/raw_modules.cpp
    DEPS kiv_formats kiv
    DEFINES SK_FUZZ_RAW_MODULE=KIV${_module}PluginInit
    SEEDS ${CMAKE_SOURCE_DIR}/tests/fixtures/raw ${SK_TESTDATA}/raw/canon/Canon_EOS_350D_stub.cr2 ${SK_TESTDATA}/raw/nikon/Nikon_D70_stub.nef ${SK_TESTDATA}/raw/phaseone/Leaf_Credo40_stub.iiq ${SK_TESTDATA}/raw/dng/Canon_EOS_350D_converted_stub.dng ${SK_TESTDATA}/raw/panasonic/Panasonic_DMC-LX3_stub.rw2 ${SK_TESTDATA}/damaged/exiv2_issue_839_poc.rw2 ${SK_TESTDATA}/damaged/exiv2_crash-001.tiff)
endforeach()
