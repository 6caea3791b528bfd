# The layers as targets. Sources name headers by layer ("platform/Controls.h", "core/App.h"), and
# each target's include roots hold only the layers it may use: build/layers/<layer>/<layer> links
# to src/<layer>, and a target sees build/layers/<layer> of its own layer and those below it.
# An include that crosses a layer the wrong way is then "No such file or directory".
#
#   tavrel_platform  interfaces and the retained model; standard C++ only
#   tavrel_core      the system's own code; sees platform
#   tavrel_gtk       the GTK/WebKitGTK backend; sees platform (never core)
#   tavrel_win32     the Win32 backend (the Windows build, cmake/Windows.cmake); sees platform
#   tavrel_fakes     recording fakes for the unit tests; sees platform
#
# The program's entry point (src/gtk/main.cpp, src/win32/main.cpp) is where core and backend
# meet: it is compiled in the program's target, which sees both.
include_guard(GLOBAL)

set(TAVREL_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)
foreach(layer platform core gtk win32 fakes)
  file(MAKE_DIRECTORY ${TAVREL_LAYER_ROOTS}/${layer})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${TAVREL_LAYER_ROOTS}/${layer}/${layer}
       SYMBOLIC)
endforeach()

set(TAVREL_PLATFORM_SOURCES
    ${PROJECT_SOURCE_DIR}/src/platform/Application.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/Controls.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/DesktopEntry.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/GameProcessStart.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/Grain.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/HeldWindowChanges.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/IdleProcess.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/Keys.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/MoveOnDrag.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/NavigationQueue.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/ViewRenewal.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/PageGuard.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/PointerInput.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/ProcessTable.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/SavedFiles.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/StandInNavigation.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/TrayIconSize.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/WebAddress.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/WindowShape.cpp)
# The loops over every pixel of a picture, at load time: made for speed where the rest is made for
# size (the top CMakeLists.txt).
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/Grain.cpp
                            ${PROJECT_SOURCE_DIR}/src/platform/WindowShape.cpp
                            DIRECTORY ${PROJECT_SOURCE_DIR}
                            PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
set(TAVREL_CORE_SOURCES
    ${PROJECT_SOURCE_DIR}/src/core/App.cpp
    ${PROJECT_SOURCE_DIR}/src/core/Channels.cpp
    ${PROJECT_SOURCE_DIR}/src/core/CleanCache.cpp
    ${PROJECT_SOURCE_DIR}/src/core/EnterForm.cpp
    ${PROJECT_SOURCE_DIR}/src/core/GameForm.cpp
    ${PROJECT_SOURCE_DIR}/src/core/HitTest.cpp
    ${PROJECT_SOURCE_DIR}/src/core/LaunchRules.cpp
    ${PROJECT_SOURCE_DIR}/src/core/MyImage.cpp)
set(TAVREL_GTK_SOURCES
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkBrowser.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkBrowserView.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkCanvas.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkChoiceControls.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkCommon.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkCompat.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkControls.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkDesktopEntry.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkErrorPages.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkFiles.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkForm.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkLaunchScript.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkLoadingBanner.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkMenu.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkNavigationRequest.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkPageGuard.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkPictures.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkPlacedWidget.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkScriptWindow.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkServices.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkShortcutIcon.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkSkinnedButton.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkStores.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkToolkit.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkTray.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkTrayItem.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkTrayXEmbed.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/GtkWebContext.cpp
    ${PROJECT_SOURCE_DIR}/src/gtk/Netbios.cpp)
set(TAVREL_WIN32_SOURCES
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Artwork.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Browser.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32BrowserSite.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32EmbeddedBrowser.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32NavigationRequest.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32PageGuard.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Peers.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32ScriptWindow.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Services.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32SkinnedButton.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Surfaces.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32SystemControls.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Text.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Toolkit.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Tray.cpp
    ${PROJECT_SOURCE_DIR}/src/win32/Win32Windowless.cpp)
set(TAVREL_FAKES_SOURCES ${PROJECT_SOURCE_DIR}/src/fakes/Fakes.cpp)

# tavrel_portable_layers(<suffix> [options...]): tavrel_platform<suffix> and tavrel_core<suffix>,
# the layers every build has, compiled and linked with the options (the tests' sanitizers, say).
function(tavrel_portable_layers suffix)
  set(platform tavrel_platform${suffix})
  add_library(${platform} STATIC ${TAVREL_PLATFORM_SOURCES})
  target_include_directories(${platform} PUBLIC ${TAVREL_LAYER_ROOTS}/platform)
  target_link_libraries(${platform} PRIVATE tavrel_options)
  if(ARGN)
    target_compile_options(${platform} PUBLIC ${ARGN})
    target_link_options(${platform} PUBLIC ${ARGN})
  endif()

  add_library(tavrel_core${suffix} STATIC ${TAVREL_CORE_SOURCES})
  # The generated root holds core/Artwork.h, made from resources/artwork.tsv.
  target_include_directories(tavrel_core${suffix} PUBLIC ${TAVREL_LAYER_ROOTS}/core
                                                         ${TAVREL_GENERATED_ROOT})
  target_link_libraries(tavrel_core${suffix} PUBLIC ${platform} PRIVATE tavrel_options)
endfunction()

# tavrel_layer_libraries(<suffix> [options...]): the portable layers and tavrel_gtk<suffix>, all
# compiled with the options.
function(tavrel_layer_libraries suffix)
  tavrel_portable_layers("${suffix}" ${ARGN})
  set(platform tavrel_platform${suffix})

  # Object files: the program and the backend tests take them whole.
  add_library(tavrel_gtk${suffix} OBJECT ${TAVREL_GTK_SOURCES})
  target_include_directories(tavrel_gtk${suffix} PUBLIC ${TAVREL_LAYER_ROOTS}/gtk)
  target_link_libraries(tavrel_gtk${suffix} PUBLIC ${platform} PkgConfig::GTK PRIVATE tavrel_options)
endfunction()

# tavrel_fakes_library(<suffix>): the fakes over tavrel_platform<suffix>.
function(tavrel_fakes_library suffix)
  add_library(tavrel_fakes${suffix} STATIC ${TAVREL_FAKES_SOURCES})
  target_include_directories(tavrel_fakes${suffix} PUBLIC ${TAVREL_LAYER_ROOTS}/fakes)
  target_link_libraries(tavrel_fakes${suffix} PUBLIC tavrel_platform${suffix} PRIVATE tavrel_options)
endfunction()
