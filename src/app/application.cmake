# The application object, the main routine and the program itself. The
# application object is the one place that links widgets, the render core
# and the shell's services together.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)

add_library(daubery_application STATIC
  ${CMAKE_CURRENT_LIST_DIR}/final_render_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_routine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standalone_host_application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usage_feeds.cpp
)
set_target_properties(daubery_application PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(daubery_application PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_application PUBLIC
  daubery_app_base daubery_command_line daubery_single_instance daubery_shell_dialogs daubery_debug
  daubery_reports daubery_standalone_host daubery_host_remote daubery_render_delegates daubery_ui_notify
  daubery_ui_prompts
  daubery_preset_store daubery_filter daubery_params daubery_media Qt5::Widgets)

# The program's window: the one place above the application library that
# links the window library.
add_library(daubery_program_window STATIC ${CMAKE_CURRENT_LIST_DIR}/program_window.cpp)
target_include_directories(daubery_program_window PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_program_window PUBLIC daubery_app_base PRIVATE daubery_ui_window
  daubery_ui_effect_window daubery_ui_window_dialogs)

add_executable(daubery ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(daubery PRIVATE daubery_application daubery_program_window)
if(DAUBERY_SANITIZE)
  target_sources(daubery PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sanitizer_suppressions.cpp)
endif()
install(TARGETS daubery RUNTIME DESTINATION bin)

# The shell's data files in the build tree's data folder, where the program
# finds them when it runs from the build.
set(DAUBERY_APP_DATA_SOURCE ${PROJECT_SOURCE_DIR}/data)
set(DAUBERY_APP_DATA ${CMAKE_BINARY_DIR}/data)
set(daubery_app_data_outputs ${DAUBERY_APP_DATA}/styles/gray.txt)
add_custom_command(
  OUTPUT ${DAUBERY_APP_DATA}/styles/gray.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DAUBERY_APP_DATA}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DAUBERY_APP_DATA_SOURCE}/styles/gray.txt
          ${DAUBERY_APP_DATA}/styles/gray.txt
  DEPENDS ${DAUBERY_APP_DATA_SOURCE}/styles/gray.txt
  COMMENT "Copying the style sheet into the data folder"
  VERBATIM)

# Translations: each data/translations/daubery_<language>.ts becomes
# "Daubery 4_<language>.qm" in the data folder. Without lrelease the program
# runs in its source texts.
find_program(DAUBERY_LRELEASE NAMES lrelease lrelease-qt5 PATHS /usr/lib/qt5/bin)
file(GLOB daubery_translation_sources ${DAUBERY_APP_DATA_SOURCE}/translations/daubery_*.ts)
set(daubery_translation_files)
if(DAUBERY_LRELEASE)
  foreach(ts ${daubery_translation_sources})
    get_filename_component(ts_name ${ts} NAME_WE)
    string(REPLACE "daubery_" "" language ${ts_name})
    set(qm "${DAUBERY_APP_DATA}/Daubery 4_${language}.qm")
    add_custom_command(
      OUTPUT ${qm}
      COMMAND ${DAUBERY_LRELEASE} -silent ${ts} -qm ${qm}
      DEPENDS ${ts}
      COMMENT "Compiling the ${language} translation"
      VERBATIM)
    list(APPEND daubery_app_data_outputs ${qm})
    list(APPEND daubery_translation_files ${qm})
  endforeach()
else()
  message(STATUS "lrelease not found: the program is built without its translation files")
endif()

add_custom_target(daubery_app_data ALL DEPENDS ${daubery_app_data_outputs})
add_dependencies(daubery daubery_app_data)
# Run from the build, the program reads the factory presets and textures there.
add_dependencies(daubery daubery_factory_presets factory_textures)
install(FILES ${DAUBERY_APP_DATA_SOURCE}/styles/gray.txt DESTINATION "share/Velquor/Daubery 4/styles")
if(daubery_translation_files)
  install(FILES ${daubery_translation_files} DESTINATION "share/Velquor/Daubery 4")
endif()
