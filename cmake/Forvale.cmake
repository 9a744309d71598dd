# One static library per source folder, one test executable per test folder.
# Sources are globbed so adding a file needs no edit here.
# A library's sources compile in batches, several files to one compiler run (a unity build): the Qt headers every
# file includes are read once a batch instead of once a file, which halves what a build costs (and sixteen files a
# batch cost the sanitized tree's libraries a seventh less than eight did). Files of one batch
# share a scope, so two helpers of the same name in different files of a library collide: give them distinct names,
# or configure with -DFORVALE_UNITY=OFF to find which file is at fault.

function(forvale_library folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    string(REPLACE "/" "_" target "forvale_${folder}")
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    add_library(${target} STATIC ${sources})
    forvale_moc_new_headers(${target} "${sources}")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${FORVALE_UNITY} UNITY_BUILD_BATCH_SIZE 16)
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    if(FORVALE_PRECOMPILED_HEADERS)
        if(ARG_LIBS MATCHES "Widgets")
            target_precompile_headers(${target} REUSE_FROM forvale_headers_widgets)
        else()
            target_precompile_headers(${target} REUSE_FROM forvale_headers_core)
        endif()
    endif()
endfunction()

# The Qt and standard headers most library sources include, parsed once a tree instead of once a batch (a third of
# what a batch cost): forvale_headers_core for the libraries below the widgets, forvale_headers_widgets for the rest.
# Each is a target of its own, compiled with the flags of the libraries that reuse it.
function(forvale_library_headers)
    if(NOT FORVALE_PRECOMPILED_HEADERS)
        return()
    endif()
    set(core <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale>
        <QLoggingCategory> <QMetaObject> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimeZone> <QTimer>
        <QUuid> <algorithm> <array> <chrono> <cmath> <functional> <memory> <optional> <utility> <vector>)
    set(widgets <QAbstractButton> <QApplication> <QColor> <QEasingCurve> <QFont> <QFontMetricsF> <QGuiApplication>
        <QHBoxLayout> <QIcon> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QLinearGradient> <QMenu> <QMouseEvent>
        <QPainter> <QPainterPath> <QPixmap> <QPushButton> <QRectF> <QScreen> <QVBoxLayout> <QVariantAnimation>
        <QWidget>)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/forvale_headers.cpp
        CONTENT "// Compiled only for the header precompiled beside it.\n")
    add_library(forvale_headers_core OBJECT ${CMAKE_BINARY_DIR}/forvale_headers.cpp)
    target_link_libraries(forvale_headers_core PRIVATE Qt6::Core)
    target_precompile_headers(forvale_headers_core PRIVATE ${core})
    add_library(forvale_headers_widgets OBJECT ${CMAKE_BINARY_DIR}/forvale_headers.cpp)
    target_link_libraries(forvale_headers_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(forvale_headers_widgets PRIVATE ${core} ${widgets})
    set_target_properties(forvale_headers_core forvale_headers_widgets PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endfunction()

# With Ninja, a target's moc step runs again only for the headers it already knew: a header with Q_OBJECT that a
# pull or a rebase adds is never run through moc, and the link fails on its missing vtable until the build folder
# is cleaned. The globs above re-run the configuration when a file comes or goes; then the step's stamp goes too.
function(forvale_moc_new_headers target sources)
    set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    set(before "")
    if(EXISTS ${listed})
        file(READ ${listed} before)
    endif()
    list(SORT sources)
    if(NOT before STREQUAL "${sources}")
        file(WRITE ${listed} "${sources}")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()

# Test executables share the main in tests/support; each test runs in a fresh temporary
# home, data folder and preferences file.
# Every tree runs each executable once, all its cases in one process, since starting Qt and a sanitizer's runtime
# costs far more than most cases; gtest's report names the failing case, and a file of it is left in test-reports/
# (scripts/test lists the failed and the skipped cases from there).
# Each label's executables are also gathered in a target, forvale_executables_<label>, so a tree builds only what it
# runs. UNITY compiles the folder's test files in batches, as the libraries do: each batch reads the headers and makes
# GoogleTest's and Qt's templates once, so a folder of many files builds in a fraction of the time, and its files'
# helpers need names of their own within the folder. THREADS marks the executables whose code starts threads or takes
# work from one (the tracker's queues, a worker, a process that does): the ThreadSanitizer tree (FORVALE_TSAN) builds
# and runs only those, under the label "threads".
function(forvale_test folder)
    cmake_parse_arguments(ARG "THREADS;UNITY" "" "LIBS;LABELS" ${ARGN})
    string(REPLACE "/" "_" target "forvale_tests_${folder}")
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_executable(${target} ${sources})
    forvale_moc_new_headers(${target} "${sources}")
    if(ARG_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ${FORVALE_UNITY} UNITY_BUILD_BATCH_SIZE 8)
        # A fixture in a file's anonymous namespace is that file's own, batch or not; GCC takes a batched file for a
        # header and warns of it.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    forvale_test_sources(${target})
    target_link_libraries(${target} PRIVATE forvale_test_support ${ARG_LIBS})
    forvale_test_headers(${target})
    set(labels unit)
    if(ARG_LABELS)
        set(labels ${ARG_LABELS})
    endif()
    if(FORVALE_TSAN)
        set(labels threads)
        if(NOT ARG_THREADS)
            return()
        endif()
    endif()
    forvale_add_test(${target} LABELS ${labels})
endfunction()

# Names the cases of a test executable (a gtest filter) whose code runs on the calling thread alone: the
# ThreadSanitizer tree leaves them out, as no race can be in them and drawing under its instrumentation is slow; the
# other trees run them.
function(forvale_test_one_thread target cases)
    if(FORVALE_TSAN AND TARGET ${target})
        set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${cases}")
    endif()
endfunction()

# Runs a gtest executable as one test of the given labels, writing its report to test-reports/.
function(forvale_add_test target)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 1500)
    endif()
    foreach(label IN LISTS ARG_LABELS)
        forvale_label_target(${label} ${target})
    endforeach()
    add_test(NAME ${target}
        COMMAND ${target} --gtest_output=xml:${CMAKE_BINARY_DIR}/test-reports/${target}.xml)
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT ${ARG_TIMEOUT})
endfunction()

# Runs the cases of a test executable whose names end in "AtEveryScale" again at each screen scale a high-density
# desktop runs at, for what is drawn or handed to the display server in pixels.
function(forvale_test_at_scales target)
    if(FORVALE_TSAN OR NOT TARGET ${target})
        return()
    endif()
    foreach(scale 1.25 1.5 2)
        string(REPLACE "." "_" suffix "${scale}")
        add_test(NAME ${target}_at_scale_${suffix}
            COMMAND ${target} --gtest_filter=*AtEveryScale
                --gtest_output=xml:${CMAKE_BINARY_DIR}/test-reports/${target}_at_scale_${suffix}.xml)
        set_tests_properties(${target}_at_scale_${suffix} PROPERTIES LABELS unit
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${scale}" TIMEOUT 300)
    endforeach()
endfunction()

# Test code is compiled without optimisation: it runs once per build, so the time an optimiser spends on it is never
# won back. It keeps line tables where the tree has debug information (a sanitizer's report names its lines), and
# none where the tree has none (-g0). The libraries it tests keep the tree's own flags.
# In the AddressSanitizer tree the tests' own code leaves out the checks of undefined behaviour, which doubled the
# time to compile it: the libraries it calls keep them, and every access the tests make is still checked for memory
# errors.
function(forvale_test_sources target)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
    if(" ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}} " MATCHES " -g(|1|2|3|gdb|line-tables-only) ")
        target_compile_options(${target} PRIVATE -O0 -g1)
    else()
        target_compile_options(${target} PRIVATE -O0)
    endif()
    if(FORVALE_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
endfunction()

# Test sources read GoogleTest and the Qt headers they share from the header precompiled for tests/support, whose
# flags they have.
function(forvale_test_headers target)
    if(FORVALE_TEST_PRECOMPILED_HEADER)
        target_precompile_headers(${target} REUSE_FROM forvale_test_support)
        forvale_moc_without_headers(${target})
    endif()
endfunction()

# An executable's or a test folder's classes live in the libraries, so the file moc's output is gathered in is empty
# there; with a precompiled header it would still cost a compiler run that loads the header (seconds with GCC), for
# nothing. It compiles without; should a class with Q_OBJECT come, it reads the Qt headers itself.
function(forvale_moc_without_headers target)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(forvale_label_target label target)
    if(NOT TARGET forvale_executables_${label})
        add_custom_target(forvale_executables_${label})
    endif()
    add_dependencies(forvale_executables_${label} ${target})
endfunction()

# AUTOMOC runs moc through cmake/moc.in, which leaves out the compiler's own include folders, for every target of
# this directory and those below it. Called once, after the last target is made.
function(forvale_moc_without_system_headers)
    get_target_property(moc Qt6::moc LOCATION)
    set(skipped "")
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        list(APPEND skipped "'-I${dir}'")
    endforeach()
    list(JOIN skipped "|" FORVALE_MOC_SKIPPED)
    set(FORVALE_MOC ${moc})
    configure_file(${CMAKE_SOURCE_DIR}/cmake/moc.in ${CMAKE_BINARY_DIR}/moc @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    forvale_set_moc(${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/moc)
endfunction()

function(forvale_set_moc dir moc)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${moc})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        forvale_set_moc(${subdirectory} ${moc})
    endforeach()
endfunction()
