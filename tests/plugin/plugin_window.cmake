# scripts/plugin-window: the plug-in in the test host against the real
# engine's window on a private X server. Skipped (77) where Xvfb or the X
# tools are missing; the script bounds itself to 150 s.
if(TARGET daubery AND TARGET VelquorDaubery4Filter AND TARGET daubery-testhost)
  add_test(NAME plugin_window_script
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/plugin-window --build ${PROJECT_BINARY_DIR}
            --shot ${PROJECT_BINARY_DIR}/looks/plugin-window.png)
  set_tests_properties(plugin_window_script PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 200)
endif()
