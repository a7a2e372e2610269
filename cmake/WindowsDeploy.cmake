# What vexlo.exe needs beside it on a Windows machine that has nothing else: Qt's libraries,
# the platform, style and picture plugins it loads, Qt's Chinese texts, SDL (the game pads),
# and the compiler's runtime. Installed with the program, so `cmake --install` and both packages (zip,
# installer) carry them.
foreach(module Core Gui Widgets SerialPort)
  install(FILES $<TARGET_FILE:Qt5::${module}> DESTINATION .)
endforeach()
install(FILES $<TARGET_FILE:SDL2::SDL2> DESTINATION .)
install(FILES $<TARGET_FILE:Qt5::QWindowsIntegrationPlugin> DESTINATION platforms)
if(TARGET Qt5::QWindowsVistaStylePlugin)
  install(FILES $<TARGET_FILE:Qt5::QWindowsVistaStylePlugin> DESTINATION styles)
endif()
# The window's icon is an .ico; PNG is built into Qt.
install(FILES $<TARGET_FILE:Qt5::QICOPlugin> DESTINATION imageformats)

# Qt's own texts in Chinese, found by the top-level CMakeLists.txt.
if(NOT VEXLO_QTBASE_ZH_CN)
  message(FATAL_ERROR "qtbase_zh_CN.qm not found in ${vexlo_qt_translations} nor in "
                      "/usr/share/qt5/translations (apt-get install qttranslations5-l10n): "
                      "the package would show Qt's own buttons and dialogs in English alone")
endif()
install(FILES ${VEXLO_QTBASE_ZH_CN} DESTINATION translations)

if(MINGW)
  foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      # The compiler names only its own libraries; the threads library lies with the
      # system headers of the target.
      find_file(found_${dll} ${dll} PATH_SUFFIXES lib bin NO_CACHE)
      set(found "${found_${dll}}")
    endif()
    if(NOT EXISTS "${found}")
      message(FATAL_ERROR "${dll} not found: the program would not start on a clean Windows")
    endif()
    # The compiler's runtime comes with its debugging information (libstdc++ is 23 MB with
    # it, 2 MB without); a user's machine needs none of it.
    if(CMAKE_STRIP)
      set(stripped ${CMAKE_BINARY_DIR}/runtime/${dll})
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/runtime)
      execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} ${found}
                      RESULT_VARIABLE strip_result)
      if(strip_result EQUAL 0)
        set(found ${stripped})
      endif()
    endif()
    install(FILES ${found} DESTINATION .)
  endforeach()
endif()

# Packages: `cpack -G ZIP` for the folder, `cpack -G NSIS` for the installer.
set(CPACK_PACKAGE_NAME Vexlo)
set(CPACK_PACKAGE_VENDOR Vexlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control and programming of a six-servo desktop robot arm")
set(CPACK_PACKAGE_FILE_NAME vexlo-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vexlo)
set(CPACK_PACKAGE_EXECUTABLES vexlo Vexlo)
set(CPACK_NSIS_DISPLAY_NAME Vexlo)
set(CPACK_NSIS_PACKAGE_NAME "Vexlo ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALLED_ICON_NAME vexlo.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/resources/images/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/resources/images/icon.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN vexlo.exe)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit setup program for a 64-bit program: NSIS's default stub is 32-bit, which a
# 64-bit-only Windows (or Wine prefix) cannot start.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/packaging/windows-notice.txt)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/windows-notice.txt DESTINATION . RENAME NOTICE.txt)
set(CPACK_GENERATOR ZIP NSIS)
include(CPack)
