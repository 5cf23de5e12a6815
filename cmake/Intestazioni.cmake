# ciarlino_esponi(TARGET PREFISSO [INTERFACE]): the target exposes the headers of its own folder
# (not of its subfolders) as "PREFISSO/name.h", and nothing else. Each target gets a private
# include root under the build tree holding links to just its headers, so an include of a
# library that is not linked fails to build instead of working by accident.
function(ciarlino_esponi target prefisso)
  cmake_parse_arguments(E "INTERFACE" "" "" ${ARGN})
  set(radice ${CMAKE_BINARY_DIR}/intestazioni/${target})
  file(MAKE_DIRECTORY ${radice}/${prefisso})
  file(GLOB intestazioni CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Links left from a header that was removed or renamed would still be found: start clean.
  file(GLOB vecchi ${radice}/${prefisso}/*.h)
  if(vecchi)
    file(REMOVE ${vecchi})
  endif()
  foreach(h IN LISTS intestazioni)
    get_filename_component(nome ${h} NAME)
    file(CREATE_LINK ${h} ${radice}/${prefisso}/${nome} SYMBOLIC)
  endforeach()
  if(E_INTERFACE)
    target_include_directories(${target} INTERFACE ${radice})
  else()
    target_include_directories(${target} PUBLIC ${radice})
  endif()
endfunction()
