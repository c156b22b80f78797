# Qt's run-time form loader (QUiLoader, Qt UI Tools), as the target qor_ui_loader.
# Where Qt UI Tools cannot be had for the target (the Windows cross build here: its sources cannot be
# fetched), the host's headers still let every source file that uses it compile; what would link it
# is built as an object library instead, and QOR_UI_LOADER_LINKABLE is OFF.
add_library(qor_ui_loader INTERFACE)
if(TARGET Qt5::UiTools)
  set(QOR_UI_LOADER_LINKABLE ON)
  target_link_libraries(qor_ui_loader INTERFACE Qt5::UiTools)
elseif(CMAKE_CROSSCOMPILING)
  set(QOR_UI_LOADER_LINKABLE OFF)
  set(QOR_HOST_UI_TOOLS_HEADERS "/usr/include/x86_64-linux-gnu/qt5/QtUiTools" CACHE PATH
      "Qt UI Tools headers of the build machine (qttools5-dev)")
  if(NOT EXISTS ${QOR_HOST_UI_TOOLS_HEADERS}/quiloader.h)
    message(FATAL_ERROR "No quiloader.h in QOR_HOST_UI_TOOLS_HEADERS (${QOR_HOST_UI_TOOLS_HEADERS})")
  endif()
  # A folder of its own, so that no other host header shadows the target's Qt.
  set(ui_tools_include ${CMAKE_BINARY_DIR}/host-ui-tools)
  file(MAKE_DIRECTORY ${ui_tools_include})
  file(CREATE_LINK ${QOR_HOST_UI_TOOLS_HEADERS} ${ui_tools_include}/QtUiTools SYMBOLIC)
  target_include_directories(qor_ui_loader INTERFACE ${ui_tools_include} ${ui_tools_include}/QtUiTools)
  target_link_libraries(qor_ui_loader INTERFACE Qt5::Widgets)
  message(STATUS "Qt UI Tools not found for the target: what needs the form loader is compiled, not linked")
else()
  message(FATAL_ERROR "Qt UI Tools (Qt5UiTools) not found")
endif()

# A library that links the form loader: static where it can be linked, else an object library
# (compiled, never linked).
function(qor_ui_loader_library name)
  if(QOR_UI_LOADER_LINKABLE)
    add_library(${name} STATIC ${ARGN})
  else()
    add_library(${name} OBJECT ${ARGN})
  endif()
endfunction()
