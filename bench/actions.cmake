# Benchmark of the file actions on a million result rows (selection, removal, export, clipboard).
add_executable(orvendale_actions_bench ${CMAKE_CURRENT_LIST_DIR}/actions_bench.cpp ${CMAKE_SOURCE_DIR}/src/shell/versionblock.cpp)
target_link_libraries(orvendale_actions_bench PRIVATE orvendale_gui)
target_include_directories(orvendale_actions_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# A folder of its own, so the settings file the main window writes beside it stays private.
set_target_properties(orvendale_actions_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/actions)
