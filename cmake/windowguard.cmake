# Keeps window code out of orvendale_core and out of every program that links it without a Qt window
# module (the core tests, the content tests, the fuzz targets ...).
#
# Every public header of a Qt window module includes that module's "global" header first. For each
# window module this makes a header of that name in ORVENDALE_WINDOW_GUARD_DIR, which orvendale_core
# puts before Qt's own folders for itself and everything that links it. Where the target links the
# module (Qt then defines QT_<MODULE>_LIB) the header passes on to Qt's own; elsewhere it stops the
# compilation. So the core cannot use a window class even when it is spelled <QtGui/QIcon> (plain
# <QIcon> fails anyway: the core does not search the module's folder), and neither can a test that
# links only the core; a test links no window module either, so a window symbol reached another way
# does not link. tests/CMakeLists.txt proves both (the layering_* tests).
set(ORVENDALE_WINDOW_MODULES Gui Widgets Svg SvgWidgets OpenGL OpenGLWidgets PrintSupport)
set(ORVENDALE_WINDOW_GUARD_DIR ${CMAKE_BINARY_DIR}/generated/windowguard)
set(ORVENDALE_WINDOW_GUARD_MESSAGE "window code belongs to orvendale_gui")
foreach(module IN LISTS ORVENDALE_WINDOW_MODULES)
  string(TOLOWER ${module} lower)
  string(TOUPPER ${module} upper)
  file(CONFIGURE OUTPUT ${ORVENDALE_WINDOW_GUARD_DIR}/Qt${module}/qt${lower}global.h @ONLY CONTENT
"// Made by cmake/windowguard.cmake: Qt @module@ only for the targets that link Qt6::@module@.
#ifndef QT_@upper@_LIB
#error \"Qt @module@ in code that needs no window (it links orvendale_core, not Qt6::@module@): @ORVENDALE_WINDOW_GUARD_MESSAGE@\"
#endif
#include_next <Qt@module@/qt@lower@global.h>
")
endforeach()
