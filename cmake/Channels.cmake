# The channel catalogue is build data: channelgen checks a tab-separated file and turns it into
# a small library, so a wrong row stops the build instead of reaching a program.
include_guard(GLOBAL)

cmake_path(SET TAVREL_CHANNELS_SOURCE_ROOT NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/..")

if(NOT TARGET channelgen)
  add_executable(channelgen "${TAVREL_CHANNELS_SOURCE_ROOT}/tools/channelgen.cpp"
                            "${TAVREL_CHANNELS_SOURCE_ROOT}/tools/catalogue_parser.cpp")
  set_target_properties(channelgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
  if(TARGET tavrel_options)
    target_link_libraries(channelgen PRIVATE tavrel_options)
  endif()
endif()

# Numbers only, in the signed 32-bit range (the tool checks the range again).
function(_tavrel_check_channel_id what value)
  if(NOT value MATCHES "^-?[0-9]+$" OR value GREATER 2147483647 OR value LESS -2147483648)
    message(FATAL_ERROR "${what} must be a 32-bit integer, not '${value}'")
  endif()
endfunction()

if(DEFINED TAVREL_CHANNEL_ID)
  _tavrel_check_channel_id(TAVREL_CHANNEL_ID "${TAVREL_CHANNEL_ID}")
endif()

# tavrel_channel_catalogue(<target> <tsv> <id>): a library <target> holding the rows of <tsv>
# and <id> as the program's channel (ChannelRows, kBuildChannelId).
#
# An object library rather than an archive: the core (FindChannel, start-up) refers to these
# symbols, and an archive named before the core on a link line would be skipped by the linker.
function(tavrel_channel_catalogue target tsv id)
  _tavrel_check_channel_id("channel id of ${target}" "${id}")
  cmake_path(ABSOLUTE_PATH tsv NORMALIZE)
  if(NOT EXISTS "${tsv}")
    message(FATAL_ERROR "channel catalogue of ${target} not found: ${tsv}")
  endif()

  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND channelgen "${tsv}" "${id}" "${generated}"
    DEPENDS "${tsv}" channelgen
    COMMENT "Compiling channel catalogue ${target} (channel ${id})"
    VERBATIM)
  add_library(${target} OBJECT "${generated}")
  target_include_directories(${target} PRIVATE "${TAVREL_CHANNELS_SOURCE_ROOT}/src")
  if(TARGET tavrel_options)
    target_link_libraries(${target} PRIVATE tavrel_options)
  endif()
endfunction()
