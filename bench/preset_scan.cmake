# The preset folder scan and the background check of the manifest on
# generated preset trees, against `find -name '*.f1s'`.
add_executable(preset_scan_bench ${CMAKE_CURRENT_LIST_DIR}/preset_scan_bench.cpp)
target_link_libraries(preset_scan_bench PRIVATE daubery_preset_store Qt5::Core benchmark::benchmark)
target_compile_definitions(preset_scan_bench PRIVATE
  DAUBERY_FACTORY_PRESETS="${PROJECT_SOURCE_DIR}/data/presets/Daubery")
