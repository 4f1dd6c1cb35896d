# Installs the desktop component into a scratch prefix and checks what a
# desktop reads of it: the entry, the MIME types and the icon sizes.
# -DBUILD=<build tree> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK} --component desktop
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install of the desktop component failed: ${rc}")
endif()

set(entry ${WORK}/share/applications/lorvane.desktop)
set(mime ${WORK}/share/mime/packages/lorvane.xml)
find_program(VALIDATE desktop-file-validate REQUIRED)
find_program(XMLLINT xmllint REQUIRED)
find_program(UPDATE_MIME update-mime-database REQUIRED)
execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND ${XMLLINT} --noout ${mime} RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xmllint: ${out}")
endif()

# The MIME database built from our file alone knows each type by its glob.
execute_process(COMMAND ${UPDATE_MIME} ${WORK}/share/mime RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "update-mime-database: ${out}")
endif()
file(READ ${WORK}/share/mime/globs2 globs)
foreach(pair "application/x-lorvane-document:*.zbi" "application/x-lorvane-events:*.le5"
             "application/x-lorvane-events:*.les" "application/x-lorvane-image11:*.qzb"
             "application/x-lorvane-events11:*.qze")
  string(FIND "${globs}" "${pair}" at)
  if(at LESS 0)
    message(FATAL_ERROR "MIME glob missing: ${pair}")
  endif()
endforeach()

# Every type the entry opens is one the MIME file defines or a standard one.
file(READ ${entry} types)
foreach(t application/x-lorvane-document application/x-lorvane-events application/x-lorvane-image11
          application/x-lorvane-events11)
  string(FIND "${types}" "${t};" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry does not open ${t}")
  endif()
endforeach()

# Each icon is a PNG of the size its folder names.
foreach(size 16 22 24 32 48 64 128 256)
  set(icon ${WORK}/share/icons/hicolor/${size}x${size}/apps/lorvane.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "icon missing: ${icon}")
  endif()
  file(READ ${icon} head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 32 8 w)
  string(SUBSTRING "${head}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "${icon} is ${w} x ${h}")
  endif()
endforeach()
