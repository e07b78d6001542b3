# Helpers that keep every subsystem's CMakeLists short.

# Added to ASAN_OPTIONS wherever the leak check runs. The runtime of our compiler follows each
# thread's dynamic TLS blocks by watching __tls_get_addr, and it guesses a block's bounds from the
# 16 bytes in front of it: a block that glibc put on the heap at a page offset of 16 has the
# allocator's own chunk header there, and the leak check then scans a wild range at exit and dies
# ("Tracer caught signal 11"), in about one run of two hundred. glibc keeps those blocks on the heap,
# reachable from the thread's descriptor, which the check scans anyway, so nothing is lost.
set(KESTRANEL_ASAN_LEAK_TLS "intercept_tls_get_addr=0")

# With Ninja the moc step of a target only reruns when a file it read last time changes, so a
# header that the glob has just found would never be scanned. When the list of a target's files
# changes, its moc timestamp is removed, which makes the next build scan them all again.
function(kestranel_rerun_moc_on_new_files name sources)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
    string(JOIN "\n" content ${sources})
    if(EXISTS ${list_file})
        file(READ ${list_file} previous)
        if(NOT previous STREQUAL content)
            file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
        endif()
    endif()
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}" @ONLY)
endfunction()

# kestranel_use_pch(TARGET [TEST])
# Compiles TARGET with the precompiled header of the tree (cmake/pch/kestranel_pch.h, or
# kestranel_pch_test.h for a TEST): the common Qt headers are then parsed once per tree rather than
# once per source file. Every target of a tree has the same compiler options, so the header built
# for the donor target fits them all. gcc checks that (-Winvalid-pch) and, where it does not fit,
# parses the header itself, for which the target gets the donor's Qt include folders too.
function(kestranel_use_pch target)
    set(donor kestranel_pch)
    set(modules ${KESTRANEL_PCH_MODULES})
    if(ARGV1 STREQUAL "TEST")
        set(donor kestranel_pch_test)
        list(APPEND modules Qt5::Test)
    endif()
    if(NOT TARGET ${donor})
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    foreach(module IN LISTS modules)
        target_include_directories(${target} SYSTEM PRIVATE
            $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
endfunction()

# kestranel_declare_layer(NAME FOLDER [DEPS lib...])
# Records which of the tree's libraries the library NAME, built from FOLDER, declares; the layering
# test (scripts/layering.sh) checks every include of FOLDER against that.
function(kestranel_declare_layer name folder)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${folder})
    set_property(GLOBAL APPEND PROPERTY KESTRANEL_LAYERS ${name})
    set_property(GLOBAL PROPERTY KESTRANEL_LAYER_FOLDER_${name} ${rel})
    set_property(GLOBAL PROPERTY KESTRANEL_LAYER_DEPS_${name} ${ARGN})
endfunction()

# kestranel_write_layers(FILE)
# Writes the declared layers, one line per library: its folder below src/, then the folders of the
# tree's libraries it declares (outside libraries are left out).
function(kestranel_write_layers file)
    get_property(names GLOBAL PROPERTY KESTRANEL_LAYERS)
    set(content "")
    foreach(name IN LISTS names)
        get_property(line GLOBAL PROPERTY KESTRANEL_LAYER_FOLDER_${name})
        get_property(deps GLOBAL PROPERTY KESTRANEL_LAYER_DEPS_${name})
        foreach(dep IN LISTS deps)
            if(dep IN_LIST names)
                get_property(dep_folder GLOBAL PROPERTY KESTRANEL_LAYER_FOLDER_${dep})
                string(APPEND line " ${dep_folder}")
            endif()
        endforeach()
        string(APPEND content "${line}\n")
    endforeach()
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}")
endfunction()

# kestranel_quiet_unity(TARGET)
# In a batch every source but the batch file counts as a header to gcc, which then warns of each
# class that holds a type of its file's anonymous namespace; within one file that is sound.
function(kestranel_quiet_unity target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# kestranel_unity_groups(TARGET SOURCES)
# Compiles TARGET's sources in batches of KESTRANEL_UNITY_BATCH, each batch one compiler run over
# files of one folder: a folder's files share their headers and the names they bring in, so a
# batch parses them once and a using-directive of one folder never meets another folder's names.
function(kestranel_unity_groups target sources)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    kestranel_quiet_unity(${target})
    foreach(src IN LISTS sources)
        if(NOT src MATCHES "\\.cpp$")
            continue()
        endif()
        # Xlib's headers define None, KeyPress, Bool and the like as macros, which would break
        # every Qt header a later file of the batch includes: such a file compiles on its own.
        file(STRINGS ${src} x11 REGEX "^#include <X11/")
        if(x11)
            set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            continue()
        endif()
        get_filename_component(dir ${src} DIRECTORY)
        file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
        string(MAKE_C_IDENTIFIER "${dir}" key)
        if(NOT DEFINED count_${key})
            set(count_${key} 0)
        endif()
        math(EXPR batch "${count_${key}} / ${KESTRANEL_UNITY_BATCH}")
        math(EXPR count_${key} "${count_${key}} + 1")
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
    endforeach()
endfunction()

# kestranel_library(NAME [DEPS lib...])
# One static library from every .cpp/.h below the calling folder (or FOLDERS given).
function(kestranel_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;FOLDERS" ${ARGN})
    if(NOT ARG_FOLDERS)
        set(ARG_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    set(sources)
    foreach(folder IN LISTS ARG_FOLDERS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        # Written only when its content changes: a rewrite at every configure would rebuild and
        # relink everything that links the library.
        file(CONFIGURE OUTPUT ${stub} CONTENT "// ${name} has no sources yet.\n" @ONLY)
        list(APPEND sources ${stub})
    endif()
    add_library(${name} STATIC ${sources})
    kestranel_rerun_moc_on_new_files(${name} "${sources}")
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    kestranel_use_pch(${name})
    if(KESTRANEL_UNITY)
        kestranel_unity_groups(${name} "${sources}")
    endif()
    kestranel_declare_layer(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_DEPS})
endfunction()

# kestranel_qml_resources(TARGET)
# Links the whole qml/ tree into TARGET as resources. The tree is compiled once per build tree, as
# one resource file generated from the folder (adding a page needs no edit of a list), into an
# object library that the program and every test loading pages share.
function(kestranel_qml_resources target)
    if(NOT TARGET kestranel_qml)
        set(root ${PROJECT_SOURCE_DIR}/qml)
        file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*)
        list(FILTER files EXCLUDE REGEX "(^|/)\\.gitkeep$")
        set(qrc ${PROJECT_BINARY_DIR}/generated/kestranel_qml.qrc)
        set(body "<RCC>\n  <qresource prefix=\"/\">\n")
        foreach(f IN LISTS files)
            string(APPEND body "    <file alias=\"${f}\">${root}/${f}</file>\n")
        endforeach()
        string(APPEND body "  </qresource>\n</RCC>\n")
        file(CONFIGURE OUTPUT ${qrc} CONTENT "${body}")
        add_library(kestranel_qml OBJECT ${qrc})
        set_target_properties(kestranel_qml PROPERTIES AUTOMOC OFF AUTORCC ON)
    endif()
    target_link_libraries(${target} PRIVATE kestranel_qml)
endfunction()

# kestranel_test_bundle_name(OUT)
# The name of the calling folder's test executable (tests/files: tests_files).
function(kestranel_test_bundle_name out)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "${rel}" bundle)
    set(${out} ${bundle} PARENT_SCOPE)
endfunction()

# kestranel_test_batches(BUNDLE SOURCES [SKIP])
# Puts each test source in the batch of KESTRANEL_UNITY_BATCH files its place in the folder gives
# it. Every test of the folder counts, also one a tree leaves out (SKIP): a tree that builds only
# some tests (the ThreadSanitizer tree) then compiles subsets of the batches of the full tree and
# meets no pair of file-local names that the full tree does not.
function(kestranel_test_batches bundle sources)
    cmake_parse_arguments(ARG "SKIP" "" "" ${ARGN})
    get_property(count GLOBAL PROPERTY KESTRANEL_TEST_COUNT_${bundle})
    if(NOT count)
        set(count 0)
    endif()
    foreach(src IN LISTS sources)
        if(NOT src MATCHES "\\.cpp$")
            continue()
        endif()
        math(EXPR batch "${count} / ${KESTRANEL_UNITY_BATCH}")
        math(EXPR count "${count} + 1")
        if(NOT ARG_SKIP)
            set_source_files_properties(${src} TARGET_DIRECTORY ${bundle} PROPERTIES UNITY_GROUP "${batch}")
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY KESTRANEL_TEST_COUNT_${bundle} ${count})
endfunction()

# kestranel_test_bundle(OUT)
# The executable that holds the tests of the calling folder (see tests/support/TestBundle.h), made
# on first use. Its test files are compiled in batches, as the libraries are: each batch renames
# the mains of its files, and names that two files of one batch share fail the build.
function(kestranel_test_bundle out)
    kestranel_test_bundle_name(bundle)
    if(NOT TARGET ${bundle})
        add_executable(${bundle} ${PROJECT_SOURCE_DIR}/tests/support/TestBundleMain.cpp)
        target_link_libraries(${bundle} PRIVATE Qt5::Test platform)
        target_include_directories(${bundle} PRIVATE ${PROJECT_SOURCE_DIR}/src
            ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_BINARY_DIR}/generated)
        # A test's own code is thin; optimising it costs more build time than it saves at run
        # time. (The test precompiled header is made with the same option, or gcc would refuse it.)
        target_compile_options(${bundle} PRIVATE ${KESTRANEL_TEST_OPT})
        kestranel_use_pch(${bundle} TEST)
        # The tests include their own moc output, so the moc compilation unit is nearly empty:
        # loading the precompiled header would be all the work of compiling it.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${bundle}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/TestBundleMain.cpp
            TARGET_DIRECTORY ${bundle} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        set_target_properties(${bundle} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_MODE GROUP
            UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"TestBundle.h\"\n#define main KESTRANEL_TEST_ENTRY(__COUNTER__)"
            UNITY_BUILD_CODE_AFTER_INCLUDE "#undef main")
        kestranel_quiet_unity(${bundle})
    endif()
    set(${out} ${bundle} PARENT_SCOPE)
endfunction()

# kestranel_test(NAME SOURCES src... LIBS lib... LABELS label... [QML] [XVFB] [NO_LEAK_CHECK]
#                [TIMEOUT s] [SCREENS WxHxD...] [WRAP command...] [INCLUDES dir...]
#                [DEFINES def...] [DEPENDS target...])
# Adds the test NAME (its source tst_NAME.cpp) to its folder's bundle and to ctest. SCREENS runs
# the test once per Xvfb screen size (tests NAME_WxHxD); WRAP puts a command (a harness such as a
# private sound server) in front of the test. INCLUDES, DEFINES and DEPENDS go to the bundle.
# NO_LEAK_CHECK turns AddressSanitizer's leak check off for a test whose leaks are Qt's own.
# What QtTest (and Qt Quick Test) print for a failed test function and in the summary of a run
# with failures.
set(KESTRANEL_TEST_FAILURE_TEXT "FAIL!  : ;Totals: [0-9]+ passed, [1-9][0-9]* failed")

function(kestranel_test name)
    cmake_parse_arguments(ARG "QML;XVFB;NO_LEAK_CHECK" "TIMEOUT" "SOURCES;LIBS;LABELS;SCREENS;WRAP;INCLUDES;DEFINES;DEPENDS" ${ARGN})
    # The ThreadSanitizer tree runs only the threaded tests: the others are not compiled there.
    if(KESTRANEL_TSAN AND NOT name IN_LIST KESTRANEL_THREADED_TESTS)
        kestranel_test_bundle_name(bundle)
        kestranel_test_batches(${bundle} "${ARG_SOURCES}" SKIP)
        return()
    endif()
    kestranel_test_bundle(bundle)
    target_sources(${bundle} PRIVATE ${ARG_SOURCES})
    kestranel_test_batches(${bundle} "${ARG_SOURCES}")
    target_link_libraries(${bundle} PRIVATE ${ARG_LIBS})
    if(ARG_INCLUDES)
        target_include_directories(${bundle} PRIVATE ${ARG_INCLUDES})
    endif()
    if(ARG_DEFINES)
        target_compile_definitions(${bundle} PRIVATE ${ARG_DEFINES})
    endif()
    if(ARG_DEPENDS)
        add_dependencies(${bundle} ${ARG_DEPENDS})
    endif()
    if(ARG_QML)
        get_target_property(linked ${bundle} LINK_LIBRARIES)
        if(NOT "kestranel_qml" IN_LIST linked)
            kestranel_qml_resources(${bundle})
        endif()
    endif()
    set(cmd ${ARG_WRAP} $<TARGET_FILE:${bundle}> ${name})
    if(ARG_SCREENS)
        set(ARG_XVFB ON)
        set(tests)
        foreach(screen IN LISTS ARG_SCREENS)
            add_test(NAME ${name}_${screen}
                COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-display.sh -s ${screen} ${cmd})
            list(APPEND tests ${name}_${screen})
        endforeach()
    else()
        if(ARG_XVFB)
            set(cmd ${PROJECT_SOURCE_DIR}/scripts/xvfb-display.sh ${cmd})
        endif()
        add_test(NAME ${name} COMMAND ${cmd})
        set(tests ${name})
    endif()
    set(leaks 1)
    if(ARG_NO_LEAK_CHECK)
        set(leaks 0)
    endif()
    set(env
        "QT_QUICK_BACKEND=software"
        "KESTRANEL_POWER_RECORD_ONLY=1"
        "XDG_RUNTIME_DIR=${PROJECT_BINARY_DIR}/runtime"
        "ASAN_OPTIONS=detect_leaks=${leaks}:abort_on_error=0:strict_string_checks=0:${KESTRANEL_ASAN_LEAK_TLS}"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    if(NOT ARG_XVFB)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    else()
        list(APPEND env "QT_QPA_PLATFORM=xcb")
        # Without a session bus Qt's accessibility check would have the bus library fork a
        # launcher; under AddressSanitizer such a child can deadlock before it runs anything and
        # leave the test waiting forever. The program guards itself at start-up, and the start-up
        # test must prove that, so it keeps the plain environment.
        if(NOT name STREQUAL "tst_Startup")
            list(APPEND env "DBUS_SESSION_BUS_ADDRESS=disabled:")
        endif()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(KESTRANEL_TSAN)
        # No report is allowed: the first one fails the test. Qt is not built with the sanitizer,
        # so the C library calls made inside it (copies and frees of its own data, guarded by its
        # own locks) are not checked; every access of our code still is.
        list(APPEND env
            "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1:ignore_interceptors_accesses=1:suppressions=${PROJECT_SOURCE_DIR}/tests/net/tsan.supp")
    endif()
    # Tests whose threads share state also run under ThreadSanitizer (ctest -L threads); the
    # target threaded_tests builds their bundles.
    if(name IN_LIST KESTRANEL_THREADED_TESTS)
        list(APPEND ARG_LABELS threads)
        set_property(GLOBAL APPEND PROPERTY KESTRANEL_THREADED_BUNDLES ${bundle})
    endif()
    # A failure the test prints fails it whatever code its process ends with: every bundle leaves
    # through one exit call (ProcessExit), whose code alone must not decide what ctest reads.
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${env}" LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
        FAIL_REGULAR_EXPRESSION "${KESTRANEL_TEST_FAILURE_TEXT}")
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/runtime)
    file(CHMOD ${PROJECT_BINARY_DIR}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# kestranel_tests_in_folder(LIBS lib... LABELS label... [EXCLUDE name...] [INCLUDES dir...])
# Every tst_*.cpp of the calling folder becomes one test.
function(kestranel_tests_in_folder)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS;EXCLUDE;INCLUDES" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(t IN LISTS tests)
        get_filename_component(n ${t} NAME_WE)
        if(n IN_LIST ARG_EXCLUDE)
            continue()
        endif()
        kestranel_test(${n} SOURCES ${t} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS} INCLUDES ${ARG_INCLUDES})
    endforeach()
endfunction()

# kestranel_fuzz_target(NAME SOURCES src... LIBS lib... [SECONDS n])
# A libFuzzer target; ctest runs it for a bounded time (n seconds, 5 by default) over its corpus
# folder in the tree, which starts from the seeds committed in tests/fuzz/corpus/NAME when there are.
function(kestranel_fuzz_target name)
    cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 5)
    endif()
    set(corpus ${PROJECT_BINARY_DIR}/corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    # New inputs go to the first folder; the seeds are only read.
    set(seeds ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    if(NOT EXISTS ${seeds})
        set(seeds "")
    endif()
    add_test(NAME ${name}
        COMMAND $<TARGET_FILE:${name}> -max_total_time=${ARG_SECONDS} -timeout=10 -rss_limit_mb=2048
                -print_final_stats=0 ${corpus} ${seeds})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:${KESTRANEL_ASAN_LEAK_TLS};UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
