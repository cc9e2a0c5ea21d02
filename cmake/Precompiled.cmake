# Precompiled headers: the Qt, standard and test headers nearly every file includes are parsed
# once per build instead of once per file. Three headers are made: the libraries', the same
# for the libraries compiled with OpenMP, and the test programs' (the libraries' plus
# GoogleTest). Every target that links a Velunor library reuses one of them (REUSE_FROM), so
# new libraries, programs and files pick them up without a line here.
#
# On by default only for the sanitizer and ThreadSanitizer builds (Debug) made without a
# compiler cache, as CI makes them:
# - ccache does not cache a file compiled against a precompiled header without extra
#   settings, and the engineers' builds rely on the cache;
# - the release build stays compiled as it always was (with the header precompiled, GCC 12
#   also reports a false -Wstringop-overflow from <string> in two optimised files);
# - clang (the fuzz build) refuses a header made with other language options (OpenMP, the
#   C++17 files that include qpdf) where GCC says so and parses the text instead.
if(CMAKE_CXX_COMPILER_LAUNCHER OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   OR NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(velunor_pch_default OFF)
else()
  set(velunor_pch_default ON)
endif()
option(VELUNOR_PCH "Precompile the common Qt, standard and test headers" ${velunor_pch_default})

set(VELUNOR_PCH_HEADERS
  <algorithm> <array> <atomic> <cmath> <cstring> <functional> <map> <memory> <mutex>
  <optional> <set> <string> <vector>
  <QByteArray> <QColor> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHBoxLayout> <QImage>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QKeyEvent> <QLabel> <QLineEdit> <QList>
  <QMouseEvent> <QObject> <QPainter> <QPainterPath> <QPointer> <QPushButton>
  <QRegularExpression> <QScrollArea> <QSet> <QString> <QStringList> <QTimer> <QTransform>
  <QUrl> <QVBoxLayout> <QWidget>)
set(VELUNOR_PCH_TEST_HEADERS <QTemporaryDir> <gtest/gtest.h> <gmock/gmock.h>)

# Every target of this directory and the ones below it.
function(velunor_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    velunor_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The headers are made by two targets of their own that carry only what every user of them
# has: GCC takes a precompiled header only where each macro defined when it was made is
# defined alike (a library's own definitions would keep the others from it), while a user may
# define more. All link the Qt modules velunor_platform passes on to everything.
function(velunor_pch_owner name)
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The precompiled header's own target; nothing else is compiled here.\n")
  endif()
  add_library(${name} STATIC ${src})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_compile_definitions(${name} PRIVATE ZX_USE_UTF8 POINTERHOLDER_TRANSITION=4)
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network
                        Qt6::Concurrent Qt6::Svg Qt6::Multimedia Qt6::Pdf ${ARGN})
endfunction()

# Called once every target exists (end of the top CMakeLists.txt).
function(velunor_precompile_headers)
  if(NOT VELUNOR_PCH)
    return()
  endif()
  velunor_collect_targets(${PROJECT_SOURCE_DIR} targets)
  velunor_pch_owner(velunor_pch)
  target_precompile_headers(velunor_pch PRIVATE ${VELUNOR_PCH_HEADERS})
  # The libraries compiled with OpenMP (it defines _OPENMP, which the standard headers read).
  velunor_pch_owner(velunor_pch_openmp OpenMP::OpenMP_CXX)
  target_precompile_headers(velunor_pch_openmp PRIVATE ${VELUNOR_PCH_HEADERS})
  if(TARGET velunor_test_support)
    find_package(GTest REQUIRED)
    velunor_pch_owner(velunor_pch_tests GTest::gtest GTest::gmock)
    target_precompile_headers(velunor_pch_tests PRIVATE ${VELUNOR_PCH_HEADERS}
                              ${VELUNOR_PCH_TEST_HEADERS})
  endif()
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    # Only what links our libraries has their Qt modules' definitions, which the headers were
    # made with (not the `velunor` launcher, built without exceptions, nor a bare Qt bench).
    if(NOT t STREQUAL "velunor_platform" AND NOT libs MATCHES "(^|;)velunor_")
      continue()
    endif()
    # A header GCC cannot use is said in the build's output, not silently parsed as text.
    if(TARGET velunor_pch_tests AND (t STREQUAL "velunor_test_support"
                                     OR "velunor_test_support" IN_LIST libs))
      target_compile_options(${t} PRIVATE -Winvalid-pch)
      target_precompile_headers(${t} REUSE_FROM velunor_pch_tests)
    elseif("OpenMP::OpenMP_CXX" IN_LIST libs)
      target_compile_options(${t} PRIVATE -Winvalid-pch)
      target_precompile_headers(${t} REUSE_FROM velunor_pch_openmp)
    else()
      target_compile_options(${t} PRIVATE -Winvalid-pch)
      target_precompile_headers(${t} REUSE_FROM velunor_pch)
    endif()
  endforeach()
endfunction()
