// Spell checking of text areas: underlines, the suggestions menu, the property, missing dictionaries.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "Framework.h"
#include "SpellCheck.h"

namespace {

// True when the first occurrence of the word carries the red spell-check underline.
bool Underlined(const QPlainTextEdit& edit, const QString& word) {
    // QString::indexOf is case-sensitive and also matches inside longer words, so "Wrold" is found
    // in "Wrold's" and "evening" never matches "Evening"; a word that is absent counts as not
    // underlined.
    const int at = edit.toPlainText().indexOf(word);
    if (at < 0) return false;
    const QTextBlock block = edit.document()->findBlock(at);
    // Format ranges in a block's layout count from the start of that block, so the document
    // position is made block-relative: in the second test "Evening" is at document position 52,
    // its block also starts at 52, and start is 0.
    const int start = at - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        // A range counts only when it spans the whole word and has the red spell-check style; a
        // range over part of the word, or any other underline, does not.
        if (range.start <= start && start + word.size() <= range.start + range.length &&
            range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline &&
            range.format.underlineColor() == QColor(Qt::red))
            return true;
    }
    return false;
}

// Unlike Underlined, this is true for any extra format in any block, whatever its style, so it
// also catches leftover formatting that is not red.
bool AnyUnderline(const QPlainTextEdit& edit) {
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
        if (!block.layout()->formats().isEmpty()) return true;
    return false;
}

// Each test gets a fresh text area as a fixture member, so no checker or underline carries over
// from one test to the next.
class SpellCheckTest : public ::testing::Test {
protected:
    // Shows the area with the text and waits until its checker has looked for its dictionary.
    void Show(const QString& text, const QString& language = QStringLiteral("en_US")) {
        // The text goes in before checking is turned on, so the checker starts on the final text.
        edit.setPlainText(text);
        SetSpellChecking(edit, true, language);
        edit.resize(400, 200);
        edit.show();
        // The checker looks for its dictionary only once the area is on screen, so the area must
        // be exposed before Started can turn true.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        auto* check = edit.findChild<SpellCheck*>();
        ASSERT_NE(check, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return check->Started(); }, 5000));
        // One more pass of the event loop lets work queued after the checker started run before
        // the test looks at the underlines.
        QCoreApplication::processEvents();
    }

    // Opens the context menu as a right click on the word would; the menu shown, or null.
    QMenu* RightClick(const QString& word) {
        QTextCursor cursor(edit.document());
        // The +1 puts the point inside the word rather than on its left edge, where it could land
        // on the character before it.
        cursor.setPosition(edit.toPlainText().indexOf(word) + 1);
        const QPoint at = edit.cursorRect(cursor).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit.viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit.viewport(), &event);
        // sendEvent delivers the event synchronously, so any menu it opened is already the active
        // popup; null means none opened.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    QPlainTextEdit edit;
};

TEST_F(SpellCheckTest, NoDictionaryIsLoadedBeforeTheAreaIsOnScreen) {
    // Checking is turned on for an area that has never been shown; setting its text and scrolling
    // it must not start the checker.
    SetSpellChecking(edit, true, QStringLiteral("en_US"));
    auto* check = edit.findChild<SpellCheck*>();
    ASSERT_NE(check, nullptr);
    edit.setPlainText("Teh wrold");
    edit.verticalScrollBar()->setValue(1);
    QTest::qWait(20);
    EXPECT_FALSE(check->Started());
    // Show sets the same text again and exposes the area, after which the checker starts and
    // underlines.
    Show("Teh wrold");
    EXPECT_TRUE(Underlined(edit, "wrold"));
}

TEST_F(SpellCheckTest, MisspeltWordsAreUnderlinedAndCorrectOnesAreNot) {
    Show("Teh evening lights were writen in don't-care order.\nEvening tide.");
    EXPECT_TRUE(Underlined(edit, "Teh"));
    EXPECT_TRUE(Underlined(edit, "writen"));
    // The apostrophe and hyphen in "don't-care" and the capital at the start of the second block
    // must not make correct words look misspelt.
    for (const char* word : {"evening", "lights", "were", "don't", "care", "Evening", "tide"})
        EXPECT_FALSE(Underlined(edit, word)) << word;
    EXPECT_EQ(edit.toPlainText(), "Teh evening lights were writen in don't-care order.\nEvening tide.")
        << "checking changes no text";
}

TEST_F(SpellCheckTest, TheWordBeingTypedIsCheckedOnceTheCursorLeavesIt) {
    Show("");
    edit.setFocus();
    // The cursor stays at the end of "wrold" after typing, so the word still counts as the one
    // being typed.
    QTest::keyClicks(&edit, "Hello wrold");
    EXPECT_FALSE(Underlined(edit, "wrold"));
    QTest::keyClicks(&edit, " ");
    EXPECT_TRUE(Underlined(edit, "wrold"));
}

TEST_F(SpellCheckTest, TextOutOfViewIsCheckedWhenItComesIntoView) {
    QString text;
    // Two thousand lines put the last line far below a 200-pixel-high view, so it is not checked
    // at first.
    for (int line = 0; line < 2000; ++line) text += QStringLiteral("Line of text\n");
    Show(text + "Wrold's end");
    EXPECT_FALSE(Underlined(edit, "Wrold")) << "text far out of view is not checked";
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    // Scrolling only starts the check, so the test polls for up to five seconds instead of looking
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Underlined(edit, "Wrold"); }, 5000));
}

// The area scrolls for these keys with its scroll bar's signals blocked. "Speling" lies more than a
// screen above the end, and less than two.
TEST_F(SpellCheckTest, TextBroughtIntoViewWithTheKeyboardIsChecked) {
    // Each case moves the view by keys from one end or from the bottom, so the word it expects is
    // out of view beforehand.
    const auto lines = [](int count) { return QStringLiteral("A line of text that goes on\n").repeated(count); };
    const QString text = "Teh start\n" + lines(2000) + "Speling\n" + lines(16) + "Wrold's end";
    enum { kFirstLine, kLastLine };
    const struct {
        const char* name;
        int cursorLine;
        QKeySequence keys;
        const char* word;
    } cases[] = {
        {"Ctrl+End", kFirstLine, QKeySequence(Qt::CTRL | Qt::Key_End), "Wrold"},
        {"Ctrl+Home", kLastLine, QKeySequence(Qt::CTRL | Qt::Key_Home), "Teh"},
        {"Page Up", kLastLine, QKeySequence(Qt::Key_PageUp), "Speling"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each case builds its own area rather than using the fixture's, so the scroll position
        // and cursor start anew.
        QPlainTextEdit area;
        area.setPlainText(text);
        // With the cursor at the end before the area is shown, it opens scrolled to the bottom.
        if (row.cursorLine == kLastLine) area.moveCursor(QTextCursor::End);  // shown as it opens
        SetSpellChecking(area, true, QStringLiteral("en_US"));
        area.resize(400, 200);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        area.setFocus();
        auto* check = area.findChild<SpellCheck*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return check->Started(); }, 5000));
        QCoreApplication::processEvents();
        // This guards against the word having been checked already, which would make the later
        // poll prove nothing.
        ASSERT_FALSE(Underlined(area, row.word)) << "the word starts out of view";

        QTest::keySequence(&area, row.keys);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Underlined(area, row.word); }, 2000));
    }
}

TEST_F(SpellCheckTest, ASuggestionChosenFromTheContextMenuReplacesTheWord) {
    Show("Hello wrold and speech");
    QMenu* menu = RightClick("wrold");
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_GT(actions.size(), 2);
    // The first action is the first suggestion for "wrold".
    EXPECT_EQ(actions[0]->text(), "world");
    auto separator = std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->isSeparator(); });
    ASSERT_NE(separator, actions.end());
    // A separator with actions after it shows that the suggestions come first and the area's own
    // commands follow below them.
    EXPECT_NE(separator + 1, actions.end()) << "the usual editing commands follow the suggestions";
    actions[0]->trigger();
    menu->close();
    // Triggering the action replaces the word straight away, and the new correct word carries no
    // underline.
    EXPECT_EQ(edit.toPlainText(), "Hello world and speech");
    EXPECT_FALSE(Underlined(edit, "world"));

    // A single undo must bring back the misspelt word, so the replacement is one edit step.
    edit.undo();
    EXPECT_EQ(edit.toPlainText(), "Hello wrold and speech") << "one undo step takes the replacement back";
    QMenu* usual = RightClick("speech");
    ASSERT_NE(usual, nullptr) << "a correct word gets the area's own menu";
    // For a correct word the first action is neither a separator nor a suggestion equal to the
    // word, so no suggestion block is put in front.
    EXPECT_FALSE(usual->actions().value(0)->isSeparator());
    EXPECT_NE(usual->actions().value(0)->text(), "speech");
    usual->close();
}

TEST_F(SpellCheckTest, WithNoDictionaryForTheLanguageNothingIsCheckedAndNothingFails) {
    Show("Teh wrold", QStringLiteral("zz_ZZ"));
    // With no dictionary for "zz_ZZ" the checker still exists but reports that it is not checking.
    EXPECT_FALSE(edit.findChild<SpellCheck*>()->Checking());
    EXPECT_FALSE(AnyUnderline(edit));
    QMenu* menu = RightClick("wrold");
    ASSERT_NE(menu, nullptr) << "the area's own menu still opens";
    // The first entry is not the suggestion "world", so no suggestions are offered without a
    // dictionary.
    EXPECT_NE(menu->actions().value(0)->text(), "world");
    menu->close();
}

TEST_F(SpellCheckTest, TheTextAreaPropertyTurnsCheckingOnAndOff) {
    _RegisterFrameworkClasses();
    auto area = std::make_shared<TextArea>();
    auto& areaEdit = *static_cast<QPlainTextEdit*>(area->_Widget());
    // Created with the property off, the area gets no checker at all, not just one that stays
    // idle.
    _SetProperties(*area, PropertyList().Boolean("AutomaticallyCheckSpelling", false).String("Text", "Teh wrold"));
    areaEdit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&areaEdit));
    QCoreApplication::processEvents();
    EXPECT_EQ(areaEdit.findChild<SpellCheck*>(), nullptr);
    EXPECT_FALSE(AnyUnderline(areaEdit));

    _SetProperties(*area, PropertyList().Boolean("AutomaticallyCheckSpelling", true));
    // Turning the property on adds the checker at once, with no event processing in between.
    EXPECT_NE(areaEdit.findChild<SpellCheck*>(), nullptr);

    // Turned off after checking: the underlines go.
    Show("Teh wrold");
    ASSERT_TRUE(Underlined(edit, "wrold"));
    SetSpellChecking(edit, false);
    // Turning checking off removes the checker and takes away the underlines it had made.
    EXPECT_EQ(edit.findChild<SpellCheck*>(), nullptr);
    EXPECT_FALSE(AnyUnderline(edit));
}

}  // namespace
