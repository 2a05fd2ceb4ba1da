// DialogFixture.h: a shown test dialog with its prompts recorded.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/platform/dialogs/TestDialog.h"
#include "tests/support/TestSupport.h"

namespace testdialog {

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a window.
        ASSERT_TRUE(dialog.Create());
        QApplication::setActiveWindow(dialog.Window());
        // Drops whatever initialisation raised, so tests count only their own notifications.
        dialog.notifications.clear();
    }

    QLineEdit *lineEdit(int id) const { return dialog.ItemAs<QLineEdit>(id); }
    QPlainTextEdit *textEdit(int id) const { return dialog.ItemAs<QPlainTextEdit>(id); }
    QWidget *focused() const { return dialog.Window()->focusWidget(); }

    // Declared before the dialog, so it is there first and is destroyed last.
    testsupport::MessageBoxRecorder prompts;
    TestDialog dialog;
};

} // namespace testdialog
