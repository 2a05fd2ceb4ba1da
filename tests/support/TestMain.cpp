// TestMain.cpp: main() of every test executable: GoogleTest with the
// QApplication created once around all tests of the process.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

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
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
