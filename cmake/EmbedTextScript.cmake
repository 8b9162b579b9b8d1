# Run as a script: writes OUT, a C++ source holding the bytes of IN.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.new
"// Generated from ${IN}; do not edit.\n#include <string_view>\n"
"namespace {\nconst char bytes_[] = {\n${bytes}0};\n}\n"
"extern const std::string_view kelvarn_text_${IDENT};\n"
"const std::string_view kelvarn_text_${IDENT}(bytes_, ${size});\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
