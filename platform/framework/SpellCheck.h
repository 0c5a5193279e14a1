// Spell checking of a plain-text area, as the desktop's editors do it: misspelt words get a red
// wavy underline, and the context menu offers replacements for the word under the pointer.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QContextMenuEvent;
class QPlainTextEdit;
class QWidget;
class MisspeltWords;

// Turns the area's spell checking on or off; off leaves no underline. The language is a
// dictionary name such as "en_US" or "de"; empty means the user's own (UserSpellingLanguage).
void SetSpellChecking(QPlainTextEdit& edit, bool on, const QString& language = {});

// The language of the user's messages ("de_DE"), or "en_US" when the locale names none.
QString UserSpellingLanguage();

// The spell checking of one area, a child of it. The dictionary is loaded once the area has been
// painted, so that showing a window waits for nothing; without a dictionary nothing is checked.
// Only the text on screen is checked, when it comes into view, so that typing, pasting and
// scrolling through a long text cost what they cost without checking. Event thread only.
class SpellCheck : public QObject {
    Q_OBJECT
public:
    SpellCheck(QPlainTextEdit& edit, QString language);
    // True once the dictionary was looked for.
    bool Started() const { return started_; }
    // True once the dictionary was found: words are being checked.
    bool Checking() const { return misspelt_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Look();
    void Start();
    bool OfferSuggestions(const QContextMenuEvent& event);

    QPlainTextEdit& edit_;
    QWidget* const viewport_;
    QString language_;
    bool painted_ = false;
    bool started_ = false;
    MisspeltWords* misspelt_ = nullptr;
    QTimer lookSoon_;
};
