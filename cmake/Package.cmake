# Writes Hotkey-VERSION-win64.zip: the release programs and a README.txt for
# Windows users, at the top of the archive (Windows' "Extract all" makes the
# folder). Run by the windows_package target:
#   cmake -DVERSION=x.y.z -DRELEASE_DIR=... -DOUTPUT_DIR=... -DREADME=... -P Package.cmake
foreach(input VERSION RELEASE_DIR OUTPUT_DIR README)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "Package.cmake needs -D${input}=...")
    endif()
endforeach()

set(archive ${OUTPUT_DIR}/Hotkey-${VERSION}-win64.zip)
set(stage ${OUTPUT_DIR}/package-stage)
file(REMOVE_RECURSE ${stage})
file(REMOVE ${archive})
file(MAKE_DIRECTORY ${stage})

set(files Hotkey.exe HotkeyRC.dll HotkeyKeys.exe)
foreach(file IN LISTS files)
    if(NOT EXISTS ${RELEASE_DIR}/${file})
        message(FATAL_ERROR "${RELEASE_DIR}/${file} is missing: build the release programs first")
    endif()
endforeach()
# The table tool goes along when the build made one.
set(TABLE_TOOL_LINES "")
if(EXISTS ${RELEASE_DIR}/HotkeyTable.exe)
    list(APPEND files HotkeyTable.exe)
    set(TABLE_TOOL_LINES
        "  HotkeyTable.exe  A console tool: writes Hotkey.tbl as text and reads it\n                   back (HotkeyTable export / HotkeyTable import).\n")
endif()
foreach(file IN LISTS files)
    file(COPY ${RELEASE_DIR}/${file} DESTINATION ${stage})
endforeach()
configure_file(${README} ${stage}/README.txt @ONLY NEWLINE_STYLE CRLF)

list(APPEND files README.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip ${files}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not write ${archive}")
endif()
file(REMOVE_RECURSE ${stage})
message(STATUS "Wrote ${archive}")
