# One interface target carries the project's compiler flags; every target of ours links it.
add_library(tovrane_flags INTERFACE)
target_compile_options(tovrane_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
target_compile_definitions(tovrane_flags INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_KEYWORDS
  QT_STRICT_ITERATORS QT_USE_QSTRINGBUILDER)
if(TOVRANE_WERROR)
  target_compile_options(tovrane_flags INTERFACE -Werror)
endif()
if(TOVRANE_SANITIZE)
  target_compile_options(tovrane_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(tovrane_flags INTERFACE -fsanitize=address,undefined)
endif()
if(TOVRANE_TSAN)
  target_compile_options(tovrane_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tovrane_flags INTERFACE -fsanitize=thread)
endif()

# A library of one layer: every source under its folders, compiled once and linked by the layers above.
# Sources are globbed so that adding a unit to a layer needs no edit of a shared list.
function(tovrane_add_library name)
  cmake_parse_arguments(L "" "" "DIRS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PRIVATE tovrane_flags)
  # AUTOMOC does not rerun in an existing build when the glob finds a new unit, so a new Q_OBJECT
  # class would link without its meta-object. When the list of sources changes, drop the moc
  # step's stamp so that it runs again.
  list(JOIN sources "\n" source_list)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  set(old_list "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old_list)
  endif()
  if(NOT old_list STREQUAL source_list)
    file(WRITE ${list_file} "${source_list}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
  set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS "${L_DIRS}")
endfunction()

# One Qt Test executable per area, registered with CTest and run offscreen.
function(tovrane_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tovrane_flags tovrane_test_support Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;QT_LOGGING_RULES=qt.qpa.*=false"
    LABELS "${T_LABELS}")
endfunction()
