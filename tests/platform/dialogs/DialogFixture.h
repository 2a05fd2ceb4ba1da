// DialogFixture.h: a shown test dialog with its prompts recorded.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "TestDialog.h"
#include "tests/support/TestSupport.h"

namespace testdialog {

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dialog.Create());
        QApplication::setActiveWindow(dialog.window());
        dialog.notifications.clear();
    }

    QLineEdit *lineEdit(int id) const { return dialog.itemAs<QLineEdit>(id); }
    QPlainTextEdit *textEdit(int id) const { return dialog.itemAs<QPlainTextEdit>(id); }
    QWidget *focused() const { return dialog.window()->focusWidget(); }

    testsupport::MessageBoxRecorder prompts;
    TestDialog dialog;
};

} // namespace testdialog
