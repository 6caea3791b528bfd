# The windows' pictures for the Windows program: the drawings of resources/artwork.tsv rendered to
# PNG at their designed sizes (cmake/Artwork.cmake, which also makes the header core/Artwork.h),
# as RCDATA resources, with the program's manifest. Sets TAVREL_WIN32_RC and TAVREL_GENERATED_ROOT.
#
# The Linux build bundles the same pictures with GLib's resource compiler, which has no place in
# a Windows program; the rendering steps are the same.
include_guard(GLOBAL)

include(${CMAKE_CURRENT_LIST_DIR}/Artwork.cmake)
set(_art_out ${CMAKE_BINARY_DIR}/art)
tavrel_artwork(${_art_out})

set(_art_rc_lines)
foreach(name png IN ZIP_LISTS TAVREL_ARTWORK_NAMES TAVREL_ARTWORK_PNGS)
  # The resource's name: its path in capitals with every other character an underscore
  # ("/tavrel/icon.png" is TAVREL_ICON_PNG), as the backend looks it up.
  string(TOUPPER "tavrel/${name}" rc_name)
  string(REGEX REPLACE "[^A-Z0-9]" "_" rc_name "${rc_name}")
  string(APPEND _art_rc_lines "${rc_name} RCDATA \"${png}\"\n")
endforeach()

set(TAVREL_WIN32_MANIFEST ${PROJECT_SOURCE_DIR}/src/win32/tavrel.manifest)
set(TAVREL_WIN32_RC ${CMAKE_BINARY_DIR}/tavrel_resources.rc)
file(CONFIGURE OUTPUT ${TAVREL_WIN32_RC} @ONLY CONTENT [[
1 24 "@TAVREL_WIN32_MANIFEST@"
@_art_rc_lines@]])
set_source_files_properties(${TAVREL_WIN32_RC} PROPERTIES OBJECT_DEPENDS
                                                          "${TAVREL_ARTWORK_PNGS};${TAVREL_WIN32_MANIFEST}")
