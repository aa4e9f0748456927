# Shared pieces of the build: toolkit and libcrypto targets, the layer table,
# the library and the test helpers.

find_package(Threads REQUIRED)

# wxBase for engines (wxString, wxThread, wxFileName); no display needed.
execute_process(COMMAND wx-config --cxxflags base OUTPUT_VARIABLE WX_BASE_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE wx_rc)
if(NOT wx_rc EQUAL 0)
  message(FATAL_ERROR "wx-config not found: install libwxgtk3.2-dev")
endif()
execute_process(COMMAND wx-config --libs base OUTPUT_VARIABLE WX_BASE_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(WX_BASE_CXXFLAGS UNIX_COMMAND "${WX_BASE_CXXFLAGS}")
# Without wxUSE_GUI=0: the flag travels with ward_common into the GUI targets
# and breaks their toolkit headers.  Engines stay display-free because they
# link only the base libraries.
list(REMOVE_ITEM WX_BASE_CXXFLAGS -DwxUSE_GUI=0)
separate_arguments(WX_BASE_LIBS UNIX_COMMAND "${WX_BASE_LIBS}")
add_library(ward_wxbase INTERFACE)
target_compile_options(ward_wxbase INTERFACE ${WX_BASE_CXXFLAGS})
target_link_libraries(ward_wxbase INTERFACE ${WX_BASE_LIBS} Threads::Threads)

if(WARD_GUI)
  execute_process(COMMAND wx-config --cxxflags core,base,adv OUTPUT_VARIABLE WX_GUI_CXXFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND wx-config --libs core,base,adv OUTPUT_VARIABLE WX_GUI_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(WX_GUI_CXXFLAGS UNIX_COMMAND "${WX_GUI_CXXFLAGS}")
  separate_arguments(WX_GUI_LIBS UNIX_COMMAND "${WX_GUI_LIBS}")
  add_library(ward_wxgui INTERFACE)
  target_compile_options(ward_wxgui INTERFACE ${WX_GUI_CXXFLAGS})
  target_link_libraries(ward_wxgui INTERFACE ${WX_GUI_LIBS} Threads::Threads)
endif()

# OpenSSL 3 libcrypto (libssl-dev) for AES-256, SHA-2 and HMAC.
find_package(OpenSSL 3.0 REQUIRED COMPONENTS Crypto)
add_library(ward_libcrypto INTERFACE)
target_link_libraries(ward_libcrypto INTERFACE OpenSSL::Crypto)

# The layer table (src/layers.txt): each row names a library and the
# libraries it uses.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/layers.txt ward_layer_rows REGEX "^ward_")
foreach(row IN LISTS ward_layer_rows)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(GET fields 0 lib)
  list(SUBLIST fields 3 -1 uses)
  list(REMOVE_ITEM uses "-")
  set(WARD_ROW_${lib} TRUE)
  set(WARD_USES_${lib} ${uses})
endforeach()

# ward_library(NAME SOURCES ... [LIBS ...])
# A static library of the listed files, linked to the libraries its row in
# the layer table uses and to the outside libraries named under LIBS.  A
# header goes with the source of its name; list it only when it has none and
# its folder holds several libraries.
function(ward_library name)
  cmake_parse_arguments(WL "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT WARD_ROW_${name})
    message(FATAL_ERROR "${name} has no row in src/layers.txt")
  endif()
  add_library(${name} STATIC ${WL_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${WARD_USES_${name}} ${WL_LIBS})
endfunction()

# ward_test(NAME SOURCES ... LIBS ... [GUI])
# Engine tests carry the label "engine" (also run under the sanitizers);
# GUI tests carry "gui" and run under Xvfb.  Every program runs its tests in
# a shuffled order (the seed it prints repeats an order with
# --gtest_random_seed), so no test may lean on another having run first.
function(ward_test name)
  cmake_parse_arguments(WT "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(WT_GUI AND NOT WARD_GUI)
    return()
  endif()
  add_executable(${name} ${WT_SOURCES})
  target_link_libraries(${name} PRIVATE ${WT_LIBS} GTest::gtest GTest::gtest_main)
  if(WT_GUI)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})  # the screen grab's GDK look-up
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE WARD_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
                             WARD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(WT_GUI)
    # each GUI program on an X server of its own
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/own_display.sh
                                  $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "LC_ALL=C.UTF-8;GTEST_SHUFFLE=1")
  if(WT_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT 300 ENVIRONMENT "${env}")
  else()
    set_tests_properties(${name} PROPERTIES LABELS engine TIMEOUT 300 ENVIRONMENT "${env}")
  endif()
endfunction()
