# Writes a C++ source holding the default font's two files as byte arrays, so the engine can
# lay out text without any file of its own in the data folder.
#   cmake -DIMAGE=FONT.png -DDESCRIPTOR=FONT.fnt -DOUTPUT=default_font_data.cpp -P embed-font.cmake
function(byte_array file name out)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Lines of 16 bytes keep the generated file readable in an editor (CMake's expressions
    # have no {16}: the group is written out).
    string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
    set(${out} "extern const unsigned char ${name}[] = {\n    ${bytes}\n};\nextern const std::size_t ${name}Size = ${size};\n" PARENT_SCOPE)
endfunction()

byte_array(${IMAGE} kDefaultFontImage image)
byte_array(${DESCRIPTOR} kDefaultFontDescriptor descriptor)
file(WRITE ${OUTPUT}.tmp "// Generated at build time by tools/embed-font.cmake from tools/make-font's output.\n#include <cstddef>\n\n${image}\n${descriptor}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
