# The layers, lowest first. A source file may include headers of its own layer and of the
# layers it names below it; anything else stops the configure step, so an upward include
# never builds. The windows reach the engine only through the bot (BotSession).
set(PARROX_LAYER_common "common")
set(PARROX_LAYER_wire "common;wire")
set(PARROX_LAYER_transport "common;wire;transport")
set(PARROX_LAYER_direct "common;wire;transport;direct")
set(PARROX_LAYER_icq "common;wire;transport;direct;icq")
set(PARROX_LAYER_bot "common;wire;transport;direct;icq;bot")
set(PARROX_LAYER_app "common;bot;app")

function(parrox_check_layer LAYER)
  file(GLOB sources ${CMAKE_SOURCE_DIR}/${LAYER}/*.cpp ${CMAKE_SOURCE_DIR}/${LAYER}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[a-z]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" folder "${line}")
      if(NOT folder IN_LIST PARROX_LAYER_${LAYER})
        message(FATAL_ERROR "${source}: ${LAYER}/ may not include ${folder}/ (${line})")
      endif()
    endforeach()
  endforeach()
endfunction()

# add_parrox_layer(NAME FOLDERS... LINKS ...): one static library from the folders' sources.
function(add_parrox_layer NAME)
  cmake_parse_arguments(LAYER "" "" "FOLDERS;LINKS" ${ARGN})
  set(sources)
  foreach(folder ${LAYER_FOLDERS})
    parrox_check_layer(${folder})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp
      ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_library(${NAME} STATIC ${sources})
  target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${LAYER_LINKS})
endfunction()
