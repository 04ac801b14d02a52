# The import of the previous version's presets as the dialog runs it: the
# wait cursor and the result window. The import itself is daubery_filter's.
target_sources(daubery_ui_preferences PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/preset_import_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preset_import_window.h
)
target_link_libraries(daubery_ui_preferences PUBLIC
  daubery_filter daubery_app_base daubery_ui_window Qt5::Widgets)
