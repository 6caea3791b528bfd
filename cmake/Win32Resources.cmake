# The windows' pictures for the Windows program: the drawings of resources/artwork.tsv rendered to
# PNG at their designed sizes (cmake/Artwork.cmake, which also makes the header core/Artwork.h),
# as RCDATA resources, with the program's manifest and icon. Sets TAVREL_WIN32_RC and
# TAVREL_GENERATED_ROOT.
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
# What the program needs to lay a picture's grain again when it loads it (platform/Grain.h).
foreach(name file IN ZIP_LISTS TAVREL_GRAIN_NAMES TAVREL_GRAIN_FILES)
  string(TOUPPER "tavrel/${name}" rc_name)
  string(REGEX REPLACE "[^A-Z0-9]" "_" rc_name "${rc_name}")
  string(APPEND _art_rc_lines "${rc_name} RCDATA \"${file}\"\n")
endforeach()

# The program file's own icon, which Explorer, the taskbar's pinned entry and the desktop shortcut
# show: the program's drawing at the sizes Windows asks for, the largest kept as PNG.
find_program(TAVREL_ICOTOOL icotool)
if(NOT TAVREL_ICOTOOL)
  message(FATAL_ERROR "icotool not found: install icoutils to make the Windows program's icon")
endif()
set(_icon_sizes 16 24 32 48 256)
tavrel_render_icon(${CMAKE_BINARY_DIR}/icons ${_icon_sizes})
set(_icon_args)
foreach(size png IN ZIP_LISTS _icon_sizes TAVREL_ICON_PNGS)
  if(size EQUAL 256)
    # The largest size is stored as PNG, in true colour as Windows' own icons are.
    list(APPEND _icon_args --raw=${png})
  else()
    list(APPEND _icon_args ${png})
  endif()
endforeach()
set(TAVREL_WIN32_ICON ${CMAKE_BINARY_DIR}/icons/tavrel.ico)
add_custom_command(
  OUTPUT ${TAVREL_WIN32_ICON}
  COMMAND ${TAVREL_ICOTOOL} --create --output=${TAVREL_WIN32_ICON} ${_icon_args}
  DEPENDS ${TAVREL_ICON_PNGS}
  COMMENT "Packing the program's icon"
  VERBATIM)

# The manifest names the program's processor, and the common controls' assembly of the same one:
# Windows does not start a program whose manifest names another.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TAVREL_WIN32_ARCH amd64)
else()
  set(TAVREL_WIN32_ARCH x86)
endif()
set(TAVREL_WIN32_MANIFEST ${CMAKE_BINARY_DIR}/tavrel.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/win32/tavrel.manifest.in ${TAVREL_WIN32_MANIFEST} @ONLY)
set(TAVREL_WIN32_RC ${CMAKE_BINARY_DIR}/tavrel_resources.rc)
file(CONFIGURE OUTPUT ${TAVREL_WIN32_RC} @ONLY CONTENT [[
1 24 "@TAVREL_WIN32_MANIFEST@"
1 ICON "@TAVREL_WIN32_ICON@"
@_art_rc_lines@]])
set_source_files_properties(${TAVREL_WIN32_RC} PROPERTIES OBJECT_DEPENDS
                                                          "${TAVREL_ARTWORK_PNGS};${TAVREL_GRAIN_FILES};${TAVREL_WIN32_MANIFEST};${TAVREL_WIN32_ICON}")
