# What a Windows program of this project loads besides itself: the Qt libraries and plugins and the MinGW-w64
# runtime libraries. There is no windeployqt in a cross build, so they are named here: copied beside the programs
# in the build tree (every program lands in BUILD/bin), so that the tests run under Wine as they would installed,
# and installed beside the installed programs.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The compiler's own runtime: C++ library, GCC support library, POSIX threads.
set(TARIFIX_MINGW_RUNTIME)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "The MinGW-w64 runtime library ${dll} was not found by ${CMAKE_CXX_COMPILER}")
    endif()
    list(APPEND TARIFIX_MINGW_RUNTIME ${found})
endforeach()

# Qt: the libraries the tool and the terminal link, and the plugins they load: the Windows platform (a desktop),
# the offscreen platform (tests, and runs without a desktop) and the Windows style.
set(TARIFIX_QT_LIBRARIES Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
set(TARIFIX_QT_PLUGINS platforms Qt6::QWindowsIntegrationPlugin platforms Qt6::QOffscreenIntegrationPlugin styles
    Qt6::QWindowsVistaStylePlugin)

set(copies)
foreach(file ${TARIFIX_MINGW_RUNTIME} $<TARGET_FILE:Qt6::Test>)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/)
endforeach()
foreach(library ${TARIFIX_QT_LIBRARIES})
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${library}>
         ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/)
    install(FILES $<TARGET_FILE:${library}> DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
endforeach()
install(FILES ${TARIFIX_MINGW_RUNTIME} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
set(plugins ${TARIFIX_QT_PLUGINS})
while(plugins)
    list(POP_FRONT plugins folder plugin)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}
         COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}/)
    install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder} COMPONENT tool)
endwhile()
add_custom_target(tarifix_windows_runtime ALL ${copies} COMMENT "Copying the Qt and MinGW-w64 libraries beside the programs")
