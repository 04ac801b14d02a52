# The last step of `cmake --install`: beside the uninstaller, the install
# log (every file the install placed, one absolute path per line, as the
# installed system sees it) and the installation record (the desktop entry,
# the engine-path settings and the document types), and the desktop entry
# itself, which is the program's shortcut and its open-with entry in one.
set(destdir "$ENV{DESTDIR}")
set(prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
set(maker_folder "${prefix}/lib/Velquor")
if(prefix STREQUAL "/")
  set(maker_folder "/lib/Velquor")
endif()
set(uninstaller "${maker_folder}/Velquor Daubery 4 Uninstaller")
set(log_file "${maker_folder}/Velquor Daubery 4 Uninstaller.log")
set(record_file "${maker_folder}/Velquor Daubery 4 installation.ini")
set(desktop_folder "${prefix}/share/applications")
set(desktop_file "${desktop_folder}/velquor-daubery-4.desktop")

# The desktop entry: Exec quoted as the desktop-entry rules ask.
set(program "${prefix}/bin/daubery")
string(REPLACE "\\" "\\\\\\\\" exec_program "${program}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\\\${special}" exec_program "${exec_program}")
endforeach()
message(STATUS "Installing: ${destdir}${desktop_file}")
file(MAKE_DIRECTORY "${destdir}${desktop_folder}")
file(WRITE "${destdir}${desktop_file}" "[Desktop Entry]
Type=Application
Name=Daubery 4
Comment=Turns photographs into paintings and drawings
Exec=\"${exec_program}\" %F
Icon=velquor-daubery-4
MimeType=image/jpeg;image/tiff;
Terminal=false
Categories=Graphics;2DGraphics;RasterGraphics;
")
file(CHMOD "${destdir}${desktop_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The log: the manifest as the installed system sees it, less the
# uninstaller and its records, plus the files install scripts wrote.
set(installed "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  if(NOT destdir STREQUAL "")
    string(LENGTH "${destdir}" destdir_length)
    string(SUBSTRING "${file}" 0 ${destdir_length} head)
    if(head STREQUAL destdir)
      string(SUBSTRING "${file}" ${destdir_length} -1 file)
    endif()
  endif()
  list(APPEND installed "${file}")
endforeach()
set(client_id "${prefix}/share/Velquor/EntityResolver.guid")
if(EXISTS "${destdir}${client_id}")
  list(APPEND installed "${client_id}")
endif()
# The plug-in's engine link, when the plug-in is part of this installation.
set(engine_link "${maker_folder}/Daubery 4/Velquor Daubery 4")
if(IS_SYMLINK "${destdir}${engine_link}")
  list(APPEND installed "${engine_link}")
endif()
list(REMOVE_DUPLICATES installed)
list(REMOVE_ITEM installed "${uninstaller}" "${log_file}" "${record_file}" "${desktop_file}")
set(log_text "")
foreach(file IN LISTS installed)
  string(APPEND log_text "${file}\n")
endforeach()
message(STATUS "Installing: ${destdir}${log_file}")
file(MAKE_DIRECTORY "${destdir}${maker_folder}")
file(WRITE "${destdir}${log_file}" "${log_text}")
file(CHMOD "${destdir}${log_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The engine-path setting the plug-in reads: the system's settings for a
# system prefix, the user's for a prefix inside the home folder. Recorded
# when the installation holds it.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/engine_settings_file.cmake")
daubery_engine_settings_file("${prefix}" settings_file)
set(server_paths "")
if(EXISTS "${destdir}${settings_file}")
  file(STRINGS "${destdir}${settings_file}" server_path_lines REGEX "^[ \t]*ServerPath[ \t]*=")
  if(server_path_lines)
    set(server_paths "1=${settings_file}|ServerPath\n")
  endif()
endif()

message(STATUS "Installing: ${destdir}${record_file}")
file(WRITE "${destdir}${record_file}" "[General]
Prefix=${prefix}

[shortcuts]
1=${desktop_file}

[ServerPaths]
${server_paths}
[documentTypes]
")
file(CHMOD "${destdir}${record_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(destdir STREQUAL "" AND IS_DIRECTORY "${desktop_folder}" AND EXISTS /usr/bin/update-desktop-database)
  execute_process(COMMAND /usr/bin/update-desktop-database "${desktop_folder}")
endif()
