# Helpers that build the suite's deliverables, the platform's libraries and their tests.

set(KVT_PLATFORM_INCLUDE ${CMAKE_SOURCE_DIR}/platform/include)
set(KVT_MODULE_ABI_INCLUDE ${CMAKE_SOURCE_DIR}/platform/kernel/abi)

# kvt_platform_library(NAME <target> SOURCES ... [LINKS ...])
# One area of the platform layer, as a shared library libkvt<name>.so.
function(kvt_platform_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
  add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${KVT_PLATFORM_INCLUDE}
                             PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${KVT_MODULE_ABI_INCLUDE})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS} Threads::Threads)
  set_target_properties(${ARG_NAME} PROPERTIES OUTPUT_NAME kvt${ARG_NAME})
endfunction()

# Generates the module record of a deliverable: its name, its ordinal table from the
# .def file (when it has one) and the link to its compiled resources (when it has any).
function(kvt_module_record target module_name def_file)
  set(out_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_module.cpp)
  set(out_map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  if(def_file)
    set(def_path ${CMAKE_CURRENT_SOURCE_DIR}/${def_file})
    add_custom_command(OUTPUT ${out_cpp} ${out_map}
      COMMAND defgen ${def_path} ${module_name} ${out_cpp} ${out_map}
      DEPENDS defgen ${def_path}
      COMMENT "Ordinal table of ${module_name}")
  else()
    add_custom_command(OUTPUT ${out_cpp}
      COMMAND defgen - ${module_name} ${out_cpp} -
      DEPENDS defgen
      COMMENT "Module record of ${module_name}")
  endif()
  target_sources(${target} PRIVATE ${out_cpp})
  set_source_files_properties(${out_cpp} PROPERTIES INCLUDE_DIRECTORIES ${KVT_MODULE_ABI_INCLUDE})
  if(def_file)
    target_link_options(${target} PRIVATE -Wl,--version-script=${out_map})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${out_map})
  endif()
endfunction()

# kvt_library(NAME <target> MODULE <WIN32 NAME> DEF <file.def> SOURCES ... [RC <file.rc>] [LINKS ...])
# A library deliverable: lib<target>.so exporting exactly what its .def file lists.
function(kvt_library)
  cmake_parse_arguments(ARG "" "NAME;MODULE;DEF;RC" "SOURCES;LINKS" ${ARGN})
  add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                             PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS} kernel)
  # A deliverable exports what its .def file lists and nothing else; the platform's own
  # libraries keep default visibility so that its areas can share their internals.
  set_target_properties(${ARG_NAME} PROPERTIES OUTPUT_NAME ${ARG_NAME} PREFIX lib
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  kvt_module_record(${ARG_NAME} ${ARG_MODULE} "${ARG_DEF}")
  if(ARG_RC AND COMMAND kvt_resources)
    kvt_resources(${ARG_NAME} ${ARG_RC})
  endif()
endfunction()

# kvt_program(NAME <target> MODULE <WIN32 NAME> SOURCES ... [RC <file.rc>] [LINKS ...])
# A program deliverable: an executable whose WinMain the layer's main calls.
function(kvt_program)
  cmake_parse_arguments(ARG "" "NAME;MODULE;RC" "SOURCES;LINKS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS} kernel winmain)
  set_target_properties(${ARG_NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
  kvt_module_record(${ARG_NAME} ${ARG_MODULE} "")
  if(ARG_RC AND COMMAND kvt_resources)
    kvt_resources(${ARG_NAME} ${ARG_RC})
  endif()
endfunction()

# kvt_test_beside_stand_ins(<test target>)
# A test that binds a stand-in for a library the suite ships (the code-set library) runs from a
# directory of its own: LoadLibrary looks beside the program first, where the shipped one lies.
# KVT_SUITE_BIN_DIR tells it where the suite's other modules are.
function(kvt_test_beside_stand_ins target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KVT_BIN_DIR}/stand-in-tests
                        BUILD_RPATH "$ORIGIN/..")
  target_compile_definitions(${target} PRIVATE KVT_SUITE_BIN_DIR="${KVT_BIN_DIR}")
endfunction()

# The tests that walk programs under a real window manager on their private X server run one
# at a time: a manager starved by a machine full of other tests delays or drops the focus
# requests those walks wait for.
set(KVT_WINDOW_MANAGER_TEST_STEMS x11_desktop_test x11_minimized_test user_path_test
    wizard_user_path_test panel_user_path_test tftp_window_test finger_client_user_path_test
    finger_daemon_user_path_test talk_user_path_test ping_user_path_test
    remote_shell_user_path_test tftp_transfer_walk_test launcher_user_path_test
    relauncher_user_path_test printers_walk_test disconnect_walk_test)

# kvt_tests(NAME <prefix> SOURCES <a_test.cpp> ... [LINKS ...])
# One test executable per source; each test case runs in a process of its own with a
# fresh root and desktop (see platform/testing).
function(kvt_tests)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
  foreach(src ${ARG_SOURCES})
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${ARG_NAME}_${stem})
    add_executable(${exe} ${src})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
    target_link_libraries(${exe} PRIVATE ${ARG_LINKS} kvt_testing GTest::gtest GTest::gmock)
    set(serial FALSE)
    if(stem IN_LIST KVT_WINDOW_MANAGER_TEST_STEMS)
      set(serial TRUE)
    endif()
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 120 RUN_SERIAL ${serial})
  endforeach()
endfunction()
