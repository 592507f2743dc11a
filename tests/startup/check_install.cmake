# Installs the build into a fresh prefix, checks that the tree holds what a
# Linux desktop looks for, and that the installed program finds its guide when
# started from somewhere else.
set(prefix ${WORK_DIR}/prefix)
set(elsewhere ${WORK_DIR}/elsewhere)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${elsewhere})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

foreach(item bin/tamris share/tamris/TAMRIS.pdf share/applications/tamris.desktop
             share/icons/hicolor/128x128/apps/tamris.png)
  if(NOT EXISTS ${prefix}/${item})
    message(FATAL_ERROR "the installed tree has no ${item}")
  endif()
endforeach()
execute_process(COMMAND test -x ${prefix}/bin/tamris RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed bin/tamris is not executable")
endif()

file(READ ${prefix}/share/tamris/TAMRIS.pdf head HEX LIMIT 5)
if(NOT head STREQUAL "255044462d")  # "%PDF-"
  message(FATAL_ERROR "the installed guide is no PDF")
endif()

# The icon is a PNG of the size its folder names (width and height at bytes 16 to 23).
file(READ ${prefix}/share/icons/hicolor/128x128/apps/tamris.png png HEX LIMIT 24)
if(NOT png MATCHES "^89504e470d0a1a0a" OR NOT png MATCHES "0000008000000080$")
  message(FATAL_ERROR "the installed icon is no 128x128 PNG: ${png}")
endif()

# The desktop entry starts the installed program by name and shows the icon.
file(STRINGS ${prefix}/share/applications/tamris.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=TAMRIS" "Exec=tamris" "Icon=tamris")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks the line ${line}")
  endif()
endforeach()

# The window code of the installed program, run from its bin folder and
# started elsewhere, opens the installed guide.
file(COPY ${PROBE} DESTINATION ${prefix}/bin)
get_filename_component(probe_name ${PROBE} NAME)
execute_process(COMMAND ${prefix}/bin/${probe_name} WORKING_DIRECTORY ${elsewhere}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program does not find its guide (${status}):\n${out}${err}")
endif()
message(STATUS "${out}")
file(REMOVE_RECURSE ${WORK_DIR})
