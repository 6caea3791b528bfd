# The windows' pictures, shared by the Linux and the Windows build: resources/artwork.tsv lists
# them; the drawings under resources/art are rendered to PNG at the sizes it gives, and once more
# at twice those sizes for screens scaled by two, and the list becomes the header core/Artwork.h
# (in the build folder) that names them for the code. Each backend packs the pictures its own way
# (a GResource bundle, Win32 resources).
include_guard(GLOBAL)

# The drawings' renderer, which both the windows' pictures and the program's icon need.
macro(tavrel_find_renderer)
  find_program(TAVREL_RSVG_CONVERT rsvg-convert)
  if(NOT TAVREL_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert not found: install librsvg2-bin to render the artwork")
  endif()
endmacro()

# tavrel_artwork(<out_dir>): adds the rendering steps, in the calling directory, and generates the
# header. Sets in the caller's scope:
#   TAVREL_GENERATED_ROOT  the include root that holds core/Artwork.h
#   TAVREL_ARTWORK_PNGS    the rendered pictures, under <out_dir>
#   TAVREL_ARTWORK_NAMES   their paths relative to <out_dir>, as "enter/background.png"
#   TAVREL_ARTWORK_SIZES   resource path, width and height of each ("/tavrel/enter/background.png")
#   TAVREL_ARTWORK_2X_PNGS, TAVREL_ARTWORK_2X_NAMES, TAVREL_ARTWORK_2X_SIZES
#                          the same for the renderings at twice the size ("enter/background@2x.png")
#   TAVREL_GRAIN_FILES, TAVREL_GRAIN_NAMES
#                          for each drawing with a grain layer, the grain's look and cover
#                          ("enter/background.grain", "enter/background.cover.png"), which go
#                          into the program beside the pictures
function(tavrel_artwork out_dir)
  tavrel_find_renderer()
  # The renderer writes true-colour pictures; as palette pictures they take a third of the room
  # in the program.
  find_program(TAVREL_PNGQUANT pngquant)
  if(NOT TAVREL_PNGQUANT)
    message(FATAL_ERROR "pngquant not found: install pngquant to compress the artwork")
  endif()

  # artwork.tsv is the one list of pictures: each row names a drawing art/<path>.svg. A row that
  # breaks the format stops the configuration with the line it is on.
  set(resources ${PROJECT_SOURCE_DIR}/resources)
  set(artwork_list ${resources}/artwork.tsv)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${artwork_list})
  file(READ ${artwork_list} artwork_text)
  string(REPLACE ";" "\\;" artwork_text "${artwork_text}")
  string(REPLACE "\n" ";" artwork_lines "${artwork_text}")

  set(pngs)
  set(names)
  set(picture_sizes)
  set(pngs_2x)
  set(names_2x)
  set(grain_files)
  set(grain_names)
  set(picture_sizes_2x)
  set(declarations)  # the header's body
  set(line_number 0)
  set(preamble TRUE)  # the file's own comment, up to its first empty line
  foreach(line IN LISTS artwork_lines)
    math(EXPR line_number "${line_number} + 1")
    if(line STREQUAL "")
      set(preamble FALSE)
      string(APPEND declarations "\n")
      continue()
    endif()
    if(line MATCHES "^#( (.*))?$")
      if(NOT preamble)
        string(APPEND declarations "// ${CMAKE_MATCH_2}\n")
      endif()
      continue()
    endif()
    if(NOT line MATCHES "^(k[A-Za-z0-9]+)\t([a-z0-9/-]+)\t([1-9][0-9]*)\t([1-9][0-9]*)$")
      message(FATAL_ERROR "${artwork_list}:${line_number}: expected name, path, width and height "
                          "separated by tabs, found:\n${line}")
    endif()
    set(symbol ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(width ${CMAKE_MATCH_3})
    set(height ${CMAKE_MATCH_4})
    set(svg ${resources}/art/${name}.svg)
    if(NOT EXISTS ${svg})
      message(FATAL_ERROR "${artwork_list}:${line_number}: no drawing resources/art/${name}.svg")
    endif()
    set(png_dir ${out_dir}/${name})
    get_filename_component(png_dir ${png_dir} DIRECTORY)
    # A drawing with a grain layer is rendered without it; the program lays it again when it loads
    # the picture (platform/Grain.h).
    set(render_options)
    set(render_depends)
    set(quantize_options)
    # Read here, so a change of the drawing configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${svg})
    file(READ ${svg} svg_text)
    if(svg_text MATCHES "filter=\"url\\(#grain\\)\"")
      _tavrel_grain(${svg} "${svg_text}" ${out_dir} ${name} ${width} ${height} ${artwork_list}
                    ${line_number})
      list(APPEND grain_files ${TAVREL_GRAIN_OUTPUTS})
      list(APPEND grain_names ${name}.grain ${name}.cover.png)
      set(render_options --stylesheet=${TAVREL_GRAIN_HIDDEN_CSS})
      set(render_depends ${TAVREL_GRAIN_HIDDEN_CSS})
      # Without dithering: the grain hides the steps of the gradients, and the picture takes
      # much less room.
      set(quantize_options --nofs)
    endif()
    foreach(scale 1 2)
      math(EXPR scaled_width "${width} * ${scale}")
      math(EXPR scaled_height "${height} * ${scale}")
      if(scale EQUAL 1)
        set(file ${name}.png)
      else()
        set(file ${name}@${scale}x.png)
      endif()
      set(png ${out_dir}/${file})
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
        COMMAND ${TAVREL_RSVG_CONVERT} --width=${scaled_width} --height=${scaled_height}
                ${render_options} --format=png --output=${png} ${svg}
        COMMAND ${TAVREL_PNGQUANT} --force --speed 1 --strip ${quantize_options} --output ${png}
                -- ${png}
        DEPENDS ${svg} ${render_depends}
        COMMENT "Rendering ${file} (${scaled_width} x ${scaled_height})"
        VERBATIM)
      if(scale EQUAL 1)
        list(APPEND pngs ${png})
        list(APPEND names ${file})
        list(APPEND picture_sizes /tavrel/${file} ${scaled_width} ${scaled_height})
      else()
        list(APPEND pngs_2x ${png})
        list(APPEND names_2x ${file})
        list(APPEND picture_sizes_2x /tavrel/${file} ${scaled_width} ${scaled_height})
      endif()
    endforeach()
    string(APPEND declarations
           "inline const TBitmap ${symbol}{\"/tavrel/${name}.png\", ${width}, ${height}};\n")
  endforeach()
  if(NOT pngs)
    message(FATAL_ERROR "${artwork_list} lists no picture")
  endif()

  # The header, rewritten only when the list changes. Its folder is one of the core layer's
  # include roots (cmake/Layers.cmake).
  set(generated_root ${CMAKE_BINARY_DIR}/generated)
  string(STRIP "${declarations}" declarations)
  file(CONFIGURE OUTPUT ${generated_root}/core/Artwork.h @ONLY CONTENT [[
// Generated from resources/artwork.tsv by cmake/Artwork.cmake; edit the list, not this file.
// The windows' pictures, as the program's resources name them, with their designed sizes.
#pragma once

#include "platform/Controls.h"

namespace tavrel::artwork {

@declarations@

}  // namespace tavrel::artwork
]])

  set(TAVREL_GENERATED_ROOT ${generated_root} PARENT_SCOPE)
  set(TAVREL_ARTWORK_PNGS ${pngs} PARENT_SCOPE)
  set(TAVREL_ARTWORK_NAMES ${names} PARENT_SCOPE)
  set(TAVREL_ARTWORK_SIZES ${picture_sizes} PARENT_SCOPE)
  set(TAVREL_ARTWORK_2X_PNGS ${pngs_2x} PARENT_SCOPE)
  set(TAVREL_ARTWORK_2X_NAMES ${names_2x} PARENT_SCOPE)
  set(TAVREL_ARTWORK_2X_SIZES ${picture_sizes_2x} PARENT_SCOPE)
  set(TAVREL_GRAIN_FILES ${grain_files} PARENT_SCOPE)
  set(TAVREL_GRAIN_NAMES ${grain_names} PARENT_SCOPE)
endfunction()

# _tavrel_grain(<svg> <svg_text> <out_dir> <path> <width> <height> <list> <line>): for a drawing
# whose layer with filter="url(#grain)" is left out of its renderings, writes what the program
# needs to draw the layer again: <path>.grain, the filter's figures, and the rule to render
# <path>.cover.png, how much of the layer shows through the layers above it at each designed pixel
# (the layer white, everything above it black with its own alpha). Sets TAVREL_GRAIN_OUTPUTS to
# both files and TAVREL_GRAIN_HIDDEN_CSS to the style sheet that leaves the layer out.
function(_tavrel_grain svg svg_text out_dir path width height list line)
  # The one form the program draws: fractal noise started at 0 whose alpha alone, through the colour
  # matrix's last row, gives the layer's alpha in a constant colour.
  set(number "(-?[0-9]*\\.?[0-9]+)")
  set(filter_pattern
      "<filter id=\"grain\"[^>]*>[ \t\n]*"
      "<feTurbulence type=\"fractalNoise\" baseFrequency=\"${number}\" "
      "numOctaves=\"([1-8])\"/>[ \t\n]*"
      "<feColorMatrix type=\"matrix\" values=\"0 0 0 0 ${number} +0 0 0 0 ${number} +"
      "0 0 0 0 ${number} +0 0 0 ${number} ${number}\"/>[ \t\n]*</filter>")
  string(CONCAT filter_pattern ${filter_pattern})
  if(NOT svg_text MATCHES "${filter_pattern}")
    message(FATAL_ERROR
            "${list}:${line}: resources/art/${path}.svg uses filter=\"url(#grain)\" but its "
            "filter \"grain\" is not a fractalNoise feTurbulence followed by a feColorMatrix "
            "whose colour is constant and whose alpha comes from the noise's alpha alone, the "
            "one grain the program draws (platform/Grain.h)")
  endif()
  set(look "grain ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4}")
  string(APPEND look " ${CMAKE_MATCH_5} ${CMAKE_MATCH_6} ${CMAKE_MATCH_7}\n")
  set(look_file ${out_dir}/${path}.grain)
  file(CONFIGURE OUTPUT ${look_file} CONTENT "${look}")

  set(hidden_css ${out_dir}/grain-hidden.css)
  file(CONFIGURE OUTPUT ${hidden_css} CONTENT "[filter=\"url(#grain)\"] { display: none; }\n")
  set(cover_css ${out_dir}/grain-cover.css)
  string(CONCAT cover_rules
         "[filter=\"url(#grain)\"] { filter: none; fill: #fff; stroke: none; opacity: 1; }\n"
         "[filter=\"url(#grain)\"] ~ * { filter: brightness(0); }\n")
  file(CONFIGURE OUTPUT ${cover_css} CONTENT "${cover_rules}")
  set(cover ${out_dir}/${path}.cover.png)
  get_filename_component(cover_dir ${cover} DIRECTORY)
  add_custom_command(
    OUTPUT ${cover}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${cover_dir}
    COMMAND ${TAVREL_RSVG_CONVERT} --width=${width} --height=${height} --stylesheet=${cover_css}
            --format=png --output=${cover} ${svg}
    # Sixteen steps of grey are more than the eye tells apart in a layer this faint.
    COMMAND ${TAVREL_PNGQUANT} --force --speed 1 --strip --nofs --posterize 4 --output ${cover}
            -- 16 ${cover}
    DEPENDS ${svg} ${cover_css}
    COMMENT "Rendering where the grain of ${path} shows"
    VERBATIM)
  set(TAVREL_GRAIN_OUTPUTS ${look_file} ${cover} PARENT_SCOPE)
  set(TAVREL_GRAIN_HIDDEN_CSS ${hidden_css} PARENT_SCOPE)
endfunction()

# tavrel_render_sizes(<out_dir> <path> <size>...): renders the drawing resources/art/<path>.svg as
# a square picture at each size, in true colour, to <out_dir>/<path>/<size>.png, for pictures a
# desktop wants at the sizes it chooses (window icons, tray icons). Appends the files to
# TAVREL_SIZED_PNGS and their paths relative to <out_dir> to TAVREL_SIZED_NAMES in the caller's
# scope.
function(tavrel_render_sizes out_dir path)
  tavrel_find_renderer()
  set(svg ${PROJECT_SOURCE_DIR}/resources/art/${path}.svg)
  set(pngs ${TAVREL_SIZED_PNGS})
  set(names ${TAVREL_SIZED_NAMES})
  foreach(size IN LISTS ARGN)
    set(png ${out_dir}/${path}/${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}/${path}
      COMMAND ${TAVREL_RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png}
              ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering ${path} at ${size} x ${size}"
      VERBATIM)
    list(APPEND pngs ${png})
    list(APPEND names ${path}/${size}.png)
  endforeach()
  set(TAVREL_SIZED_PNGS ${pngs} PARENT_SCOPE)
  set(TAVREL_SIZED_NAMES ${names} PARENT_SCOPE)
endfunction()

# tavrel_render_icon(<out_dir> <size>...): renders the program's icon drawing at each size, in
# true colour, to <out_dir>/<size>x<size>/apps/tavrel.png (an icon theme's layout). Sets
# TAVREL_ICON_PNGS in the caller's scope to those files, in the order of the sizes.
function(tavrel_render_icon out_dir)
  tavrel_find_renderer()
  set(svg ${PROJECT_SOURCE_DIR}/resources/art/icon.svg)
  set(pngs)
  foreach(size IN LISTS ARGN)
    set(dir ${out_dir}/${size}x${size}/apps)
    set(png ${dir}/tavrel.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${TAVREL_RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png}
              ${svg}
      DEPENDS ${svg}
      COMMENT "Rendering the ${size} x ${size} icon"
      VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  set(TAVREL_ICON_PNGS ${pngs} PARENT_SCOPE)
endfunction()
