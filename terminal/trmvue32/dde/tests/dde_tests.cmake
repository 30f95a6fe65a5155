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
