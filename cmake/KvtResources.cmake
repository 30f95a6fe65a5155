# kvt_resources(<target> <file.rc>)
# Compiles a resource script into the target: the C preprocessor first (with the target's
# include directories and RC_INVOKED, so that #define, #include and #if of id headers
# work; line markers are kept so that errors name the script's own lines), then the
# resource compiler, whose C++ output joins the target's sources.
function(kvt_resources target rc_file)
  get_filename_component(rc_path ${rc_file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(rc_stem ${rc_file} NAME_WE)
  set(preprocessed ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_stem}.rc.i)
  set(out_cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rc_stem}_resources.cpp)
  set(dirs "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(include_flags "$<$<BOOL:${dirs}>:-I$<JOIN:${dirs},;-I>>")
  add_custom_command(OUTPUT ${preprocessed}
    COMMAND ${CMAKE_C_COMPILER} -E -x c -undef -DRC_INVOKED -I${KVT_PLATFORM_INCLUDE}
            "${include_flags}" -MD -MF ${preprocessed}.d -MT ${preprocessed}
            -o ${preprocessed} ${rc_path}
    DEPENDS ${rc_path}
    DEPFILE ${preprocessed}.d
    COMMENT "Preprocessing ${rc_file}"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_command(OUTPUT ${out_cpp}
    COMMAND kvtrc --source ${rc_path} "${include_flags}" --depfile ${out_cpp}.d
            -o ${out_cpp} ${preprocessed}
    DEPENDS kvtrc ${preprocessed}
    DEPFILE ${out_cpp}.d
    COMMENT "Compiling resources ${rc_file}"
    COMMAND_EXPAND_LISTS VERBATIM)
  target_sources(${target} PRIVATE ${out_cpp})
  set_source_files_properties(${out_cpp} PROPERTIES INCLUDE_DIRECTORIES ${KVT_MODULE_ABI_INCLUDE})
endfunction()
