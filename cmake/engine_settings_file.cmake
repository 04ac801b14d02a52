# The settings file that holds the engine path for an installation: the
# system's for a system prefix, the user's (under XDG_CONFIG_HOME, else
# ~/.config) for a prefix inside the home folder. The install step that
# writes the key and the one that records it both choose it here.
function(daubery_engine_settings_file prefix out_var)
  set(home "$ENV{HOME}")
  string(REGEX REPLACE "(.)/+$" "\\1" home "${home}")
  set(settings_file "/etc/xdg/Velquor/Daubery 4.conf")
  string(LENGTH "${home}/" home_length)
  string(SUBSTRING "${prefix}/" 0 ${home_length} prefix_head)
  if(home MATCHES "^/." AND prefix_head STREQUAL "${home}/")
    set(config_home "$ENV{XDG_CONFIG_HOME}")
    if(NOT config_home MATCHES "^/")
      set(config_home "${home}/.config")
    endif()
    set(settings_file "${config_home}/Velquor/Daubery 4.conf")
  endif()
  set(${out_var} "${settings_file}" PARENT_SCOPE)
endfunction()
