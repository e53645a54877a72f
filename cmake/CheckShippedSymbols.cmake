# Fails when a shipped binary defines or imports a test entry point or a
# reset of a class's process-wide state that only tests call: those live in
# the test-support libraries (tests/support) that only tests, benchmarks and
# fuzz targets link.
#   cmake -DNM=<nm> -DFILES=<binary;...> -P CheckShippedSymbols.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT NM OR NOT FILES)
  message(FATAL_ERROR "CheckShippedSymbols: NM and FILES must be set")
endif()
# One extended regular expression per entry, matched against the demangled
# names. A reset the program calls itself (at a run's start, between the
# pieces of a run) is not listed: it ships.
set(patterns
  # The wrapper library's test entry points and resets.
  "ORVNXTesting_" "ORVNXTestState" "ORVNX[A-Za-z]*::(ResetStatics|ResetForTests|ResetHooks)"
  "ORVNXSysUtils_Reset[A-Za-z]*State" "ORVNXOptionManager::Reset\\("
  # The program's test-state classes, and any reset named for tests.
  "Orv[A-Za-z]*TestState" "Orv[A-Za-z]*::ResetForTests\\("
  # base/
  "OrvHooks::Reset\\(" "OrvScratchBufferPool::ResetInstance\\(" "OrvConfig::Reset\\(" "OrvSystemFault::Reset\\("
  "OrvZipFileMgr::DeleteInstance\\(" "OrvQuorel::Reset\\(" "OrvLogContext::Reset\\(" "OrvTachometer::Reset\\("
  "OrvMeasuredTaskMgr::ResetInstance\\("
  # formats/
  "(OrvXMLReaderGeneric|OrvXMLAttributeMatchDef|OrvPLMXMLReader)::ResetTrace\\(" "OrvPLMXMLExport::ResetIdCounter\\("
  "OrvXPDMFile::Reset\\("
  # qln/ and masterdata/
  "(OrvQLNRunModes|OrvQLNEntityGrid|OrvQLNFile|OrvQLNIdTable|OrvQLNMappingUtils|OrvQLNMappingUtilsSpec)::Reset\\("
  "(OrvQLNTypeUtils|OrvMDManager|OrvMDUtils)::Reset\\(" "OrvQLNRunModes::ResetFolderModes\\("
  "OrvQLNExportUtils::ResetIds\\(" "OrvQLNEntity::ResetRegistry\\(" "OrvQLNTypeUtils::(SaveState|RestoreSavedState)\\("
  # options/, asm/ and run/
  "OrvOption::ResetIsSet\\(" "(AsmLink|OrvModel)::ResetIdCounter\\(" "AsmNode::ResetSerialCounter\\("
  "(AsmStruct|AsmStructUtils|AsmStructServices|OrvRunState|OrvSubAssManager|OrvQuorelStats)::Reset\\("
  "OrvModelList::DestroyInstance\\(" "OrvSubAssManager::Reset(Classification|Copy|Roof)\\(" "OrvQuorelStats::ResetHooks\\("
  # nxtools/ and main/
  "(OrvNX[A-Za-z]*|OrvDRWTools|OrvMMLTools|OrvQLNExport|OrvQLNImport|OrvExportRegistry|OrvImportRegistry)::(ResetTrace|ResetTCLinks|ResetTemplateRules|ResetSecondExport)\\("
  "(OrvNXScanServices|OrvNXSingleton|OrvJtCloneMgr|OrvDriver)::Reset\\("
)
list(JOIN patterns "|" pattern)
set(found "")
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  # The dynamic table (what a library exports, what a program imports) and
  # the full table where the binary still has it; grep keeps the few lines.
  foreach(table -D "")
    execute_process(COMMAND ${NM} -C ${table} ${file} COMMAND grep -E "${pattern}"
                    OUTPUT_VARIABLE lines ERROR_QUIET RESULTS_VARIABLE results)
    list(GET results 0 nmResult)
    if(table STREQUAL "-D" AND NOT nmResult EQUAL 0)
      message(FATAL_ERROR "CheckShippedSymbols: cannot read the symbols of ${file}")
    endif()
    string(REGEX REPLACE "([^\n]+)" "  ${name}: \\1" lines "${lines}")
    string(APPEND found "${lines}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Test entry points or resets in a shipped binary; they belong in tests/support:\n${found}")
endif()
message(STATUS "CheckShippedSymbols: no test entry point or reset in ${FILES}")
