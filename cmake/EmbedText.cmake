# kelvarn_embed_text(<file> <out-var>)
# Turns a fixed C text into a C++ source that defines
#   extern const std::string_view kelvarn_text_<name>;
# where <name> is the file name with every non-identifier character as '_'
# (GCengine.c -> kelvarn_text_GCengine_c). The declaration lives in
# emitters/runtime/EmitRuntimeFiles.cpp.
function(kelvarn_embed_text file out_var)
  get_filename_component(fname ${file} NAME)
  string(MAKE_C_IDENTIFIER ${fname} ident)
  set(out ${CMAKE_BINARY_DIR}/embedded/embedded_${ident}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DIDENT=${ident}
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedTextScript.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/EmbedTextScript.cmake
    COMMENT "Embedding ${fname}"
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
