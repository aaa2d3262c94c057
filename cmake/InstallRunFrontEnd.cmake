# Installs what a suite needs from the run front end, for CMake and for other builds:
#   include/run_front_end/*.h                      the public headers
#   lib/librun_front_end*.a                        the entry and the folder libraries
#   lib/cmake/run_front_end/                       find_package(run_front_end CONFIG), with
#                                                  discover_suite_tests; the MinGW-w64
#                                                  toolchain file and its quiet Wine runner
#   lib/pkgconfig/run_front_end.pc                 pkg-config --cflags --libs run_front_end
#   lib/pkgconfig/run_front_end_main.pc            ... run_front_end_main: with a main that
#                                                  runs every registered test
#   include/run_front_end/drop_ins/<drop-in>/      a drop-in's headers (googletest: gtest/,
#                                                  catch2: catch2/ and catch.hpp)
#   lib/pkgconfig/run_front_end_<drop-in>[_main].pc  ... for a suite kept in its style
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/run_front_end)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/run_front_end/include/run_front_end
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
# The drop-ins: their headers in a folder of their own each, so that a suite's include path
# holds gtest/ or catch2/ only when it links that drop-in.
set(drop_ins googletest catch2)
set(drop_in_targets "")
foreach(drop_in IN LISTS drop_ins)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/run_front_end/drop_ins/${drop_in}/include/
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/run_front_end/drop_ins/${drop_in})
    list(APPEND drop_in_targets run_front_end_${drop_in} run_front_end_${drop_in}_main)
endforeach()

install(TARGETS ${run_front_end_folder_libraries} rfe_public_headers ${drop_in_targets}
        EXPORT run_front_end_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT run_front_end_targets NAMESPACE run_front_end::
        FILE run_front_endTargets.cmake DESTINATION ${package_dir})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/run_front_endConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/run_front_endConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
# A suite is built against one version's headers and libraries: any later release of the
# same major version will do.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/run_front_endConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/run_front_endConfig.cmake
              ${PROJECT_BINARY_DIR}/package/run_front_endConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/DiscoverSuiteTests.cmake
              ${PROJECT_SOURCE_DIR}/cmake/discover_suite_tests_script.cmake
              ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        DESTINATION ${package_dir})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/cmake/run_under_wine.sh DESTINATION ${package_dir})

# pkg-config: the libraries from the entry down (a static link takes them in this order)
# and the link options the exported targets carry.
set(pc_libraries "")
foreach(folder run reports terminal selection command_line test_runtime platform debug_info text)
    string(APPEND pc_libraries " -lrun_front_end_${folder}")
endforeach()
if(WIN32)
    set(pc_static_options "")
    set(pc_system_options "-lshell32 -pthread -static -static-libgcc -static-libstdc++ \
-Wl,--wrap=pthread_create -Wl,--wrap=exit -Wl,--wrap=__cxa_throw")
else()
    set(pc_system_options "-pthread -ldl -rdynamic -Wl,--wrap=exit -Wl,--wrap=quick_exit \
-Wl,--wrap=__cxa_throw")
    # What a static link needs besides (pkg-config --static --libs run_front_end).
    set(pc_static_options "-Wl,--undefined=__pthread_create -Wl,--undefined=__new_quick_exit -Wl,--undefined=__execvpe")
endif()
# The prefix as seen from the .pc file's own folder, so that the installed tree can move.
file(RELATIVE_PATH pc_prefix_from_pcfiledir "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" pc_prefix_from_pcfiledir "${pc_prefix_from_pcfiledir}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/run_front_end.pc.in
               ${PROJECT_BINARY_DIR}/package/run_front_end.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/run_front_end_main.pc.in
               ${PROJECT_BINARY_DIR}/package/run_front_end_main.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/run_front_end.pc
              ${PROJECT_BINARY_DIR}/package/run_front_end_main.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# A drop-in's pair: the library a suite kept in that harness's style links, and the one that
# adds its main.
foreach(drop_in IN LISTS drop_ins)
    set(pc_drop_in ${drop_in})
    foreach(with_main IN ITEMS "" "_main")
        set(pc_name run_front_end_${drop_in}${with_main})
        if(with_main)
            set(pc_requires run_front_end_${drop_in})
            set(pc_description "A main for suites kept in ${drop_in}'s style on the run front end")
        else()
            set(pc_requires run_front_end)
            set(pc_description "Suites kept in ${drop_in}'s style, run on the run front end")
        endif()
        configure_file(${PROJECT_SOURCE_DIR}/cmake/package/drop_in.pc.in
                       ${PROJECT_BINARY_DIR}/package/${pc_name}.pc @ONLY)
        install(FILES ${PROJECT_BINARY_DIR}/package/${pc_name}.pc
                DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    endforeach()
endforeach()
