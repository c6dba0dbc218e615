# Writes the window's icons, the committed PNG files of every size, as C byte arrays for
# frontends/gtk/main_window.cpp: windowIconFiles, the 32-pixel icon first.
#
# Usage: cmake -DRESOURCES=DIR -DOUTPUT=FILE -P embed_icons.cmake
set(text "// The window's icons, the PNG files of resources/ as bytes; made by embed_icons.cmake.\n")
set(table "const IconFile windowIconFiles[] = {\n")
foreach(size 32 16 48 64 128 256)
    if(size EQUAL 32)
        set(file ${RESOURCES}/vorlix.png)
    else()
        set(file ${RESOURCES}/icons/vorlix-${size}.png)
    endif()
    file(READ ${file} bytes HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
    string(APPEND text "const unsigned char icon${size}[] = {${bytes}};\n")
    string(APPEND table "    {icon${size}, sizeof icon${size}},\n")
endforeach()
file(WRITE ${OUTPUT} "${text}${table}};\n")
