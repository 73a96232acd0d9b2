# Writes OUTPUT, a C++ source holding every file of the icon theme folder
# THEME (PNG and SVG) as bytes, for the program menu to install.
file(GLOB_RECURSE icons RELATIVE ${THEME} ${THEME}/*.png ${THEME}/*.svg)
list(SORT icons)
set(arrays "")
set(entries "")
set(index 0)
foreach(icon IN LISTS icons)
  file(READ ${THEME}/${icon} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char icon${index}[] = {${bytes}};\n")
  string(APPEND entries "        {\"${icon}\", bytesOf(icon${index}, sizeof icon${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
"// Made by embed_icons.cmake from the icon theme folder; not to be edited.
#include \"embedded_icons.h\"

namespace talora {
namespace {

std::string_view bytesOf(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

${arrays}
} // namespace

const IconSet& embeddedIcons() {
    static const IconSet icons{
${entries}    };
    return icons;
}

} // namespace talora
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
