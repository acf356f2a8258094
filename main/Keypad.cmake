# The on-screen keypad; included from main/CMakeLists.txt.
target_sources(ventrel_main PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Keypad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Keypad.h
  ${CMAKE_CURRENT_LIST_DIR}/KeypadWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeypadWindow.h)
