# The install step's client id: a random version-4 UUID in braces, written
# when none exists and kept by every later install, a file of any other
# text included. Run with -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch>.
file(REMOVE_RECURSE "${WORK_DIR}")

function(install_to prefix)
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component client_id
                          --prefix "${prefix}"
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "install to ${prefix} failed: ${result}")
  endif()
endfunction()

function(read_id prefix out)
  file(READ "${prefix}/share/Velquor/EntityResolver.guid" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(hex "[0-9a-f]")
set(uuid "^{${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-4${hex}${hex}${hex}-[89ab]${hex}${hex}${hex}-${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}}\n$")

install_to("${WORK_DIR}/a")
read_id("${WORK_DIR}/a" first)
if(NOT first MATCHES "${uuid}")
  message(FATAL_ERROR "not a version-4 UUID: '${first}'")
endif()
install_to("${WORK_DIR}/a")
read_id("${WORK_DIR}/a" again)
if(NOT again STREQUAL first)
  message(FATAL_ERROR "a second install replaced the id: '${first}' became '${again}'")
endif()

install_to("${WORK_DIR}/b")
read_id("${WORK_DIR}/b" other)
if(other STREQUAL first)
  message(FATAL_ERROR "two installations got the same id '${first}'")
endif()

file(WRITE "${WORK_DIR}/c/share/Velquor/EntityResolver.guid" "kept")
install_to("${WORK_DIR}/c")
read_id("${WORK_DIR}/c" kept)
if(NOT kept STREQUAL "kept")
  message(FATAL_ERROR "an existing file was replaced: '${kept}'")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
