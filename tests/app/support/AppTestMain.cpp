// Test main of the shell tests: Qt on the offscreen platform and a private HOME for workspace files.
#include "support/LockNames.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

// Qt keeps memory of its own until exit. The shell's tests take the suppressions of libraries we do not
// own (tests/lsan.supp, matched by library name), with whole allocation stacks: the fast unwinder stops
// inside Qt, which has no frame pointers, before it reaches the library that allocated. The environment's
// LSAN_OPTIONS and ASAN_OPTIONS still come after these defaults.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" HALVEX_SOURCE_DIR "/tests/lsan.supp";
}

int main(int argc, char** argv)
{
    // Listing the tests (as ctest's discovery does) needs no window system.
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string home = (std::filesystem::temp_directory_path() / "hvx-app-home-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return 2;
    setenv("HOME", home.c_str(), 1);
    int result = 0;
    {
        // Named locks of anything the shell tests start in this process get names of their own.
        hvx::test::LockNamespace locks("hvxapp");
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
