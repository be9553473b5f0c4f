# cmake --install: both programs into bin/, and what a Linux desktop needs to list the desktop
# program in its menus and offer it for pictures: the desktop entry and the icon in the hicolor
# theme. Included at the end of the top-level list, when every program target is known.
include(GNUInstallDirs)

if(TARVELO_WITH_QT)
    install(TARGETS tarvelo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(TARGETS tarvelo_qtmodule LIBRARY DESTINATION ${TARVELO_QT_MODULE_DIR})
    if(TARGET tarvelo)
        install(TARGETS tarvelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/resources/tarvelo.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size IN ITEMS 16 32 48 64 128 256)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icon101-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME tarvelo.png)
    endforeach()
endif()

if(TARVELO_WITH_QT AND TARVELO_WITH_TESTS)
    set(installed_programs tarvelo-cli)
    if(TARGET tarvelo)
        list(APPEND installed_programs tarvelo)
    endif()
    add_test(NAME install COMMAND ${PROJECT_SOURCE_DIR}/tools/check-install.sh
             ${CMAKE_BINARY_DIR} ${installed_programs})
endif()
