# The DDE server's tests run the program against the real telnet server with the scripted
# login, and drive it from a DDE client started as a child process of the test.
foreach(stem dde_server_test)
  if(TARGET trmvue32_dde_${stem})
    add_dependencies(trmvue32_dde_${stem} trmvue32_scripted_login)
    target_include_directories(trmvue32_dde_${stem} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../session/tests)
    target_compile_definitions(trmvue32_dde_${stem} PRIVATE
      SCRIPTED_LOGIN_PATH="$<TARGET_FILE:trmvue32_scripted_login>")
  endif()
endforeach()
if(TARGET trmvue32_dde_dde_server_test)
  target_sources(trmvue32_dde_dde_server_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../dde/tests/dde_client.cpp)
endif()

# The timed run of the HostData advise link against a client in another process (a program,
# not a test: it measures, it never fails on a time).
add_executable(trmvue32_advise_throughput ${CMAKE_CURRENT_SOURCE_DIR}/../dde/bench/advise_throughput.cpp)
target_link_libraries(trmvue32_advise_throughput PRIVATE trmvue32_program dde kvt_testing)
target_include_directories(trmvue32_advise_throughput PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../session/tests ${CMAKE_CURRENT_SOURCE_DIR})
kvt_module_record(trmvue32_advise_throughput TRMVUE32 "")
kvt_resources(trmvue32_advise_throughput trmvue32.rc)
add_dependencies(trmvue32_advise_throughput tnprot32 kbdlay32_maps trmvue32_charmaps)
target_compile_definitions(trmvue32_advise_throughput PRIVATE
  TRMVUE32_CONFIG_DIR="${KVT_BIN_DIR}/config")
