# The windows' pictures for the Windows program: the drawings under resources/art rendered to PNG
# at the sizes src/core/Artwork.h gives them, as RCDATA resources, with the program's manifest. Sets TAVREL_WIN32_RC.
#
# The Linux build bundles the same pictures with GLib's resource compiler, which has no place in
# a Windows program; the rendering steps are the same.
include_guard(GLOBAL)

find_program(TAVREL_RSVG_CONVERT rsvg-convert)
find_program(TAVREL_PNGQUANT pngquant)
if(NOT TAVREL_RSVG_CONVERT OR NOT TAVREL_PNGQUANT)
  message(FATAL_ERROR "rsvg-convert and pngquant are needed to render the artwork: install "
                      "librsvg2-bin and pngquant")
endif()

set(_art_header ${PROJECT_SOURCE_DIR}/src/core/Artwork.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_art_header})
file(STRINGS ${_art_header} _art_lines REGEX "Picture\\(\"/tavrel/")
if(NOT _art_lines)
  message(FATAL_ERROR "${_art_header} lists no picture under /tavrel/")
endif()

set(_art_out ${CMAKE_BINARY_DIR}/art)
set(_art_pngs)
set(_art_rc_lines)
foreach(line IN LISTS _art_lines)
  if(NOT line MATCHES "Picture\\(\"/tavrel/([a-z0-9/-]+)\\.png\", ([0-9]+), ([0-9]+)\\)")
    message(FATAL_ERROR "Cannot read a picture's path and size from this line of "
                        "${_art_header}:\n${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(svg ${PROJECT_SOURCE_DIR}/resources/art/${name}.svg)
  if(NOT EXISTS ${svg})
    message(FATAL_ERROR "No drawing resources/art/${name}.svg for /tavrel/${name}.png")
  endif()
  set(png ${_art_out}/${name}.png)
  get_filename_component(png_dir ${png} DIRECTORY)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
    COMMAND ${TAVREL_RSVG_CONVERT} --width=${CMAKE_MATCH_2} --height=${CMAKE_MATCH_3}
            --format=png --output=${png} ${svg}
    COMMAND ${TAVREL_PNGQUANT} --force --speed 1 --strip --output ${png} -- ${png}
    DEPENDS ${svg}
    COMMENT "Rendering ${name}.png"
    VERBATIM)
  list(APPEND _art_pngs ${png})
  # The resource's name: its path in capitals with every other character an underscore
  # ("/tavrel/icon.png" is TAVREL_ICON_PNG), as the backend looks it up.
  string(TOUPPER "tavrel/${name}.png" rc_name)
  string(REGEX REPLACE "[^A-Z0-9]" "_" rc_name "${rc_name}")
  string(APPEND _art_rc_lines "${rc_name} RCDATA \"${png}\"\n")
endforeach()

set(TAVREL_WIN32_MANIFEST ${PROJECT_SOURCE_DIR}/src/win32/tavrel.manifest)
set(TAVREL_WIN32_RC ${CMAKE_BINARY_DIR}/tavrel_resources.rc)
file(CONFIGURE OUTPUT ${TAVREL_WIN32_RC} @ONLY CONTENT [[
1 24 "@TAVREL_WIN32_MANIFEST@"
@_art_rc_lines@]])
set_source_files_properties(${TAVREL_WIN32_RC} PROPERTIES OBJECT_DEPENDS
                                                          "${_art_pngs};${TAVREL_WIN32_MANIFEST}")
