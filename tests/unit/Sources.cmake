# The unit tests' sources, one list for the Linux build (tests/CMakeLists.txt) and the Windows
# build's run under Wine (tests/win32/Targets.cmake).
set(TAVREL_UNIT_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/app_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/channels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clean_cache_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_entry_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/enter_form_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/error_display_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/game_form_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/game_process_start_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grain_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/held_window_changes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hit_test_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/idle_process_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/launch_rules_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/my_image_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/navigation_queue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_guard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pointer_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/saved_files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stand_in_navigation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_icon_size_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view_renewal_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/web_address_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_shape_test.cpp)
