# The consent question with its pages, and the machine report; QtWidgets,
# the report engine and the window services, nothing of the window itself.
find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)

add_library(daubery_ui_consent STATIC
  ${CMAKE_CURRENT_LIST_DIR}/consent_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/consent_pages.qrc
)
set_target_properties(daubery_ui_consent PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(daubery_ui_consent PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_ui_consent PUBLIC
  daubery_reports daubery_params daubery_ui_services Qt5::Widgets ${CMAKE_DL_LIBS})

# The window's dialogs as the program installs them.
add_library(daubery_ui_window_dialogs STATIC ${CMAKE_CURRENT_LIST_DIR}/window_dialogs_impl.cpp)
target_include_directories(daubery_ui_window_dialogs PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(daubery_ui_window_dialogs PUBLIC
  daubery_ui_consent daubery_ui_preferences daubery_ui_window Qt5::Widgets)
