// The standard dialogs, shown for real (offscreen) and answered by a timer, and their test seams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "Dialogs.h"

namespace {

// Once a dialog of that type is shown, answers it with the action; the flag tells whether it did.
// A dialog that the action never reaches is rejected after a while, so that a fault fails the test
// instead of hanging it.
template <class Dialog>
std::shared_ptr<bool> AnswerWhenShown(std::function<void(Dialog*)> action) {
    // The flag and the clock are shared with the timer's callback, so the flag stays readable
    // after the timer is gone and the test reads it once the blocking call returns.
    auto answered = std::make_shared<bool>(false);
    // The timer has no parent and frees itself with deleteLater once it stops. It fires inside the
    // dialog's own modal event loop, which is how it polls while the code under test blocks.
    auto* timer = new QTimer();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, answered] {
        // Only visible top-level widgets count, so a dialog that has been made but not yet shown
        // is left for a later tick.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<Dialog*>(widget);
            if (dialog && dialog->isVisible()) {
                *answered = true;
                action(dialog);
                break;
            }
        }
        if (*answered || clock->elapsed() > 10000) {
            // Any modal dialog still open is rejected, so the blocking call always returns. This
            // covers an action that left the dialog open, an action that returned early, and a
            // 10000 ms wait that found nothing.
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
            timer->stop();
            timer->deleteLater();
        }
    });
    // Polls every 20 ms, which gives about 500 ticks before the time limit.
    timer->start(20);
    return answered;
}

class Dialogs : public ::testing::Test {
protected:
    // Hooks are cleared after every test, so a test that sets a hook and then fails still leaves
    // the real dialogs for the next test.
    void TearDown() override {
        _SetSelectFolderHookForTesting(nullptr);
        _SetMsgBoxHookForTesting(nullptr);
    }
};

TEST_F(Dialogs, SelectFolderGivesTheChosenFolder) {
    QTemporaryDir folder;
    // The action runs within SelectFolder's modal loop, so the reference to the local folder is
    // still valid when it runs.
    const auto answered = AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(folder.path());
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Choose button does
    });
    const FolderItemRef chosen = SelectFolder();
    EXPECT_TRUE(*answered);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->NativePath(), std::filesystem::path(folder.path().toStdString()));
}

TEST_F(Dialogs, SelectFolderOpensAtTheStartingFolderElseAtHome) {
    QTemporaryDir folder;
    const std::filesystem::path existing = folder.path().toStdString();
    // A regular file inside the folder, for the case where the start is a file rather than a
    // folder.
    std::ofstream(existing / "file.txt") << "not a folder";
    const QString home = QDir::homePath();
    struct Case {
        const char* name;
        FolderItemRef start;
        QString opensAt;
    };
    const Case cases[] = {
        {"an existing folder", std::make_shared<FolderItem>(existing), folder.path()},
        {"nil", nullptr, home},
        {"a missing folder", std::make_shared<FolderItem>(existing / "gone"), home},
        {"a file", std::make_shared<FolderItem>(existing / "file.txt"), home},
    };
    // If the working folder were home, a dialog that opened at the working folder would pass the
    // fallback cases.
    ASSERT_NE(QDir::currentPath(), home) << "the working folder must not pass for home";
    for (const auto& c : cases) {
        QString shownAt;
        const auto answered = AnswerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
            shownAt = dialog->directory().absolutePath();
            dialog->reject();
        });
        // Every case rejects the dialog, so SelectFolder gives nil and only the folder shown is
        // compared.
        EXPECT_EQ(SelectFolder(c.start), nullptr) << c.name;
        EXPECT_TRUE(*answered) << c.name;
        EXPECT_EQ(shownAt, c.opensAt) << c.name;
    }
}

TEST_F(Dialogs, SelectFolderGivesNilOnCancel) {
    const auto answered = AnswerWhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(SelectFolder(), nullptr);
    EXPECT_TRUE(*answered);
}

TEST_F(Dialogs, MsgBoxShowsTheTextWithOk) {
    QString shown;
    const auto answered = AnswerWhenShown<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        // If the box has no Ok button, this ASSERT returns from the action. AnswerWhenShown then
        // rejects the box, so the test fails instead of hanging.
        ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    MsgBox("Failed to set voice.");
    EXPECT_TRUE(*answered);
    EXPECT_EQ(shown, "Failed to set voice.");
}

// A folder name is the user's, whatever it holds: the message shows it as written.
TEST_F(Dialogs, MsgBoxShowsMarkupInTheTextAsWritten) {
    const char* names[] = {"<i><!--", "<b>bold</b>", "<img src=\"x.png\">", "a &amp; b<br>c",
                           "<a href=\"file:///\">x</a>"};
    // Each name is copied into a std::string so it can be joined into the message text.
    for (const std::string name : names) {
        const std::string text = "Could not save 'Hello.aif' in /home/me/" + name + ": Permission denied.";
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        const auto answered = AnswerWhenShown<QMessageBox>([&](QMessageBox* box) {
            // The label that shows the message is the one whose text equals the box's text. Its
            // format must be plain text, or Qt could render the folder name as markup.
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (label->text() == box->text()) format = label->textFormat();
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        MsgBox(text);
        EXPECT_TRUE(*answered) << name;
        EXPECT_EQ(shown.toStdString(), text) << name;
        EXPECT_EQ(format, Qt::PlainText) << name;
    }
}

TEST_F(Dialogs, HooksAnswerInPlaceOfTheDialogsUntilCleared) {
    QTemporaryDir folder;
    const auto given = std::make_shared<FolderItem>(std::filesystem::path(folder.path().toStdString()));
    _SetSelectFolderHookForTesting([given] { return given; });
    std::string told;
    _SetMsgBoxHookForTesting([&told](std::string_view text) { told = text; });

    // With both hooks set no dialog is shown, so nothing modal is active afterwards.
    EXPECT_EQ(SelectFolder(), given);
    MsgBox("Hello");
    EXPECT_EQ(told, "Hello");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Only the folder hook is cleared: SelectFolder shows the real dialog again, while the message
    // hook stays until TearDown.
    _SetSelectFolderHookForTesting(nullptr);
    const auto shown = AnswerWhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(SelectFolder(), nullptr);
    EXPECT_TRUE(*shown);
}

}  // namespace
