// TestMain.cpp: main() of every test executable: GoogleTest with the
// QApplication created once around all tests of the process.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// What every test process expects of its environment, so a test binary
// runs the same by hand as under CTest: the offscreen platform, a private
// runtime folder, and where the sources and the build are. A value already
// set wins.
void SetTestEnvironment()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", MASTERTEST_TEST_RUNTIME_DIR, 0);
    setenv("MASTERTEST_SOURCE_DIR", MASTERTEST_SOURCE_DIR, 0);
    setenv("MASTERTEST_BUILD_DIR", MASTERTEST_BUILD_DIR, 0);
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { application_ = new QApplication(argc_, argv_); }
    // Deleted here, not at static destruction, which comes too late for Qt.
    void TearDown() override
    {
        delete application_;
        application_ = nullptr;
    }

private:
    int argc_ = 1;
    char name_[16] = "mastertest-test";
    char *argv_[2] = {name_, nullptr};
    QApplication *application_ = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    SetTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
