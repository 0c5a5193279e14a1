// Controls: property lists applied to their Qt widgets, text and selection, and their events.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "Framework.h"

namespace {

class ControlsTest : public ::testing::Test {
protected:
    // Registration runs before every test rather than once per suite.
    void SetUp() override { _RegisterFrameworkClasses(); }
};

TEST_F(ControlsTest, ATextFieldTakesWhatItsListSays) {
    auto field = std::make_shared<TextField>();
    field->TextSize(12.0f);
    // INT32_MIN checks that an extreme Index is kept exactly. Properties without a widget
    // counterpart, such as AutomaticallyCheckSpelling, are kept and read back through
    // _KeptProperty.
    _SetProperties(*field, PropertyList().String("Name", "TextField1").Integer("Index", INT32_MIN)
                               .Integer("Left", 20).Integer("Top", 50).Integer("Width", 360).Integer("Height", 70)
                               .Boolean("Password", false).String("HelpTag", "Path").String("TextFont", "System")
                               .Boolean("Bold", true).String("CueText", "cue").String("Text", "/tmp")
                               .Boolean("ReadOnly", true).Boolean("AutomaticallyCheckSpelling", false));
    // Each cast in this file takes the control's widget to be the matching Qt class.
    auto& edit = *static_cast<QLineEdit*>(field->_Widget());
    EXPECT_EQ(field->Name(), "TextField1");
    EXPECT_EQ(edit.geometry(), QRect(20, 50, 360, 70));
    EXPECT_EQ(field->Text(), "/tmp");
    EXPECT_TRUE(field->ReadOnly());
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_TRUE(edit.font().bold());
    // The TextSize of 12 set before the list becomes the font's pixel size.
    EXPECT_EQ(edit.font().pixelSize(), 12);
    // The "System" font maps to the application's default family.
    EXPECT_EQ(edit.font().family(), QApplication::font().family());
    EXPECT_EQ(edit.placeholderText(), "cue");
    EXPECT_EQ(edit.toolTip(), "Path");
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
    ASSERT_NE(field->_KeptProperty("AutomaticallyCheckSpelling"), nullptr);
    EXPECT_EQ(std::get<bool>(*field->_KeptProperty("AutomaticallyCheckSpelling")), false);
    EXPECT_EQ(std::get<std::int32_t>(*field->_KeptProperty("Index")), INT32_MIN);
}

TEST_F(ControlsTest, ATextAreaGivesItsSelectionWithLineFeeds) {
    auto area = std::make_shared<TextArea>();
    _SetProperties(*area, PropertyList().Boolean("ScrollbarHorizontal", false).Boolean("ScrollbarVertical", true)
                              .Boolean("AcceptTabs", false).String("Text", "one\ntwo\nthree"));
    auto& edit = *static_cast<QPlainTextEdit*>(area->_Widget());
    EXPECT_EQ(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // With AcceptTabs false, Tab moves the focus instead of inserting a tab.
    EXPECT_TRUE(edit.tabChangesFocus());
    EXPECT_EQ(area->SelText(), "");

    area->SelStart(0);
    // Start 0, length 7 covers "one", the line feed and "two", that is 3 + 1 + 3 characters.
    area->SelLength(7);
    EXPECT_EQ(area->SelText(), "one\ntwo");
    area->SelStart(4);
    // A length past the end is clipped, so starting at 4 gives the remaining 9 characters,
    // "two\nthree".
    area->SelLength(1000);
    EXPECT_EQ(area->SelText(), "two\nthree");
    EXPECT_EQ(area->Text(), "one\ntwo\nthree");
}

// A paste puts the clipboard's plain text over the selection. A clipboard that offers nothing (on
// X, one whose owner has quit) leaves the text as it was.
// The area's text is read once and kept while unchanged: every kind of edit must show at the next read.
TEST_F(ControlsTest, ATextAreaGivesItsTextAsItIsNowAfterEveryKindOfEdit) {
    struct Edit {
        const char* name;
        std::function<void(TextArea&, QPlainTextEdit&)> apply;
        const char* expected;
    };
    const Edit edits[] = {
        {"set by the program", [](TextArea& area, QPlainTextEdit&) { area.Text("other"); }, "other"},
        {"typed", [](TextArea&, QPlainTextEdit& edit) { edit.moveCursor(QTextCursor::End); edit.insertPlainText("!"); },
         "first line\nsecond!"},
        {"cleared", [](TextArea&, QPlainTextEdit& edit) { edit.clear(); }, ""},
        {"undone", [](TextArea&, QPlainTextEdit& edit) { edit.insertPlainText("x"); edit.undo(); },
         "first line\nsecond"},
        {"selection replaced", [](TextArea& area, QPlainTextEdit& edit) {
             area.SelStart(0);
             area.SelLength(5);
             // Replaces the five selected characters, "first", with "1st".
             edit.insertPlainText("1st");
         }, "1st line\nsecond"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        auto area = std::make_shared<TextArea>();
        area->Text("first line\nsecond");
        // This read fills the kept copy, so the read after the edit shows whether that copy was
        // refreshed.
        ASSERT_EQ(area->Text(), "first line\nsecond");
        edit.apply(*area, *static_cast<QPlainTextEdit*>(area->_Widget()));
        EXPECT_EQ(area->Text(), edit.expected);
    }
}

TEST_F(ControlsTest, ATextAreaPastesPlainTextAndNothingFromAnEmptyClipboard) {
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        const char* expected;
    };
    const Case cases[] = {
        {"no formats at all", [](QMimeData&) {}, "Hello world"},
        {"plain text", [](QMimeData& data) { data.setText("there"); }, "Hello there"},
        {"a picture only", [](QMimeData& data) { data.setImageData(QImage(2, 2, QImage::Format_RGB32)); }, "Hello world"},
    };
    for (const auto& [name, fill, expected] : cases) {
        auto area = std::make_shared<TextArea>();
        area->Text("Hello world");
        area->SelStart(6);
        // Selects "world", characters 6 to 10.
        area->SelLength(5);
        auto* data = new QMimeData;
        fill(*data);
        // The clipboard takes ownership of the QMimeData, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);

        static_cast<QPlainTextEdit*>(area->_Widget())->paste();

        EXPECT_EQ(area->Text(), expected) << name;
    }
}

// Pixels of the area's text view drawn in colour: black text on white is drawn in greys only, a
// selection in the selection colours (or in a background colour that is no longer the area's).
int ColouredPixels(const TextArea& area) {
    // Grabs only the viewport, leaving scroll bars and frame out of the count.
    const QImage image = static_cast<QPlainTextEdit*>(area._Widget())->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The spread between the largest and smallest channel is near zero for greys. A
            // threshold of 8 therefore counts only coloured pixels and leaves out grey
            // anti-aliased text.
            const int spread = std::max({pixel.red(), pixel.green(), pixel.blue()}) -
                               std::min({pixel.red(), pixel.green(), pixel.blue()});
            count += spread > 8;
        }
    }
    return count;
}

// With HideSelection the selection is not drawn while another window is active.
TEST_F(ControlsTest, ATextAreaHidesItsSelectionWhileItsWindowIsInactive) {
    const Color white{0xFF, 0xFF, 0xFF};
    struct Case {
        const char* name;
        bool hideSelection;
        bool windowActive;
        bool selectionShown;
        std::optional<Color> earlierBackColor;  // set before HideSelection, white after it
        bool hiddenFirst = false;               // HideSelection true before it takes its value
    };
    const Case cases[] = {
        {"hidden while inactive", true, false, false, std::nullopt},
        {"shown again when active", true, true, true, std::nullopt},
        {"shown while inactive without HideSelection", false, false, true, std::nullopt},
        {"hidden in the background colour set last", true, false, false, Color{0xFF, 0xFF, 0x80}},
        {"shown while inactive once HideSelection is turned off", false, false, true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QWidget other;
        auto area = std::make_shared<TextArea>();
        area->_Widget()->setParent(&window);
        // BackColor and HideSelection are each set twice and the later value wins. The extra cases
        // check that a first background colour, or a first HideSelection of true, leaves no trace.
        _SetProperties(*area, PropertyList().Integer("Width", 200).Integer("Height", 60)
                                  .Colour("TextColor", Color{0, 0, 0}).Colour("BackColor", c.earlierBackColor.value_or(white))
                                  .Boolean("HideSelection", c.hiddenFirst || c.hideSelection)
                                  .Colour("BackColor", white).Boolean("HideSelection", c.hideSelection)
                                  .String("Text", "Hello speech"));
        area->SelStart(0);
        area->SelLength(12);
        window.show();
        window.activateWindow();
        // Waits until the window is really active before the first grab.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        area->_Widget()->setFocus();
        // Precondition: while the window is active, the selection shows in more than 20 coloured
        // pixels.
        ASSERT_GT(ColouredPixels(*area), 20) << "the selection is drawn while the window is active";

        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        // Another window is activated first; for the active cases, the area's window is then
        // activated again.
        if (c.windowActive) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }

        EXPECT_EQ(ColouredPixels(*area) > 20, c.selectionShown) << ColouredPixels(*area) << " coloured pixels";
    }
}

TEST_F(ControlsTest, ALabelBreaksItsLineAtACarriageReturn) {
    auto label = std::make_shared<Label>();
    _SetProperties(*label, PropertyList().String("Text", "Copyright\rAll rights reserved.").Boolean("Multiline", false)
                               .Boolean("Bold", true));
    auto& qlabel = *static_cast<QLabel*>(label->_Widget());
    // The CR is shown as a line feed in the QLabel, while Text() still returns the CR.
    EXPECT_EQ(qlabel.text(), "Copyright\nAll rights reserved.");
    EXPECT_EQ(qlabel.textFormat(), Qt::PlainText);
    EXPECT_EQ(label->Text(), "Copyright\rAll rights reserved.");
    EXPECT_FALSE(qlabel.wordWrap());
    EXPECT_TRUE(qlabel.font().bold());
}

TEST_F(ControlsTest, APushButtonRaisesActionWithItselfAndIsNeverTheDefault) {
    struct Target : Object {
        std::vector<std::shared_ptr<PushButton>> pushed;
        // Records each button the handler is given.
        void Action(std::shared_ptr<PushButton> button) { pushed.push_back(button); }
    };
    auto target = std::make_shared<Target>();
    auto button = std::make_shared<PushButton>();
    _SetProperties(*button, PropertyList().String("Caption", "OK").Boolean("Default", false).Boolean("Cancel", false));
    // Binds the target's Action method as the button's Action handler, with the signature string
    // the runtime expects.
    RuntimeAddEventHandler(button, "Action", RuntimeCreateDelegate(&Target::Action, target, "( PushButton )"));

    button->Push();

    EXPECT_EQ(button->Caption(), "OK");
    auto& qbutton = *static_cast<QPushButton*>(button->_Widget());
    EXPECT_FALSE(qbutton.isDefault());
    // autoDefault is checked too, since a button with autoDefault can become the default when it
    // has focus in a dialog.
    EXPECT_FALSE(qbutton.autoDefault());
    ASSERT_EQ(target->pushed.size(), 1u);
    EXPECT_EQ(target->pushed[0], button);
}

TEST_F(ControlsTest, ACanvasDrawsItsBackdropScaledToItsSize) {
    auto canvas = std::make_shared<Canvas>();
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A 2 by 2 red picture on a 20 by 10 canvas; red in both far corners shows it was stretched to
    // fill the canvas.
    canvas->Backdrop(std::make_shared<Picture>(red));
    _SetProperties(*canvas, PropertyList().Integer("Width", 20).Integer("Height", 10).Boolean("AcceptFocus", false));
    QImage drawn = canvas->_Widget()->grab().toImage();
    EXPECT_EQ(drawn.size(), QSize(20, 10));
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(19, 9), QColor(Qt::red));
    // AcceptFocus false maps to Qt::NoFocus.
    EXPECT_EQ(canvas->_Widget()->focusPolicy(), Qt::NoFocus);
}

}  // namespace
