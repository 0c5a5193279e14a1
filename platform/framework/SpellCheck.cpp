#include "SpellCheck.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "SpellCheckEnchant.h"

namespace {

// A run of letters longer than this is no word; text is looked at this far past what is shown,
// so that a word cut by the edge of the view is checked whole.
constexpr qsizetype kLongestWord = 100;
constexpr int kMostSuggestions = 8;

// Calls visit(start, length) for each word of text that overlaps [from, to]. Words are what
// Unicode's word boundaries give (so "don't" is one), holding a letter and no digit.
template <class Visit>
void ForEachWord(QStringView text, qsizetype from, qsizetype to, Visit visit) {
    const qsizetype first = std::max<qsizetype>(0, from - kLongestWord);
    const qsizetype last = std::min(text.size(), to + kLongestWord);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data() + first, last - first);
    for (qsizetype start = 0, end = finder.toNextBoundary(); end != -1; start = end, end = finder.toNextBoundary()) {
        const bool cut = (start == 0 && first > 0) || (end == last - first && last < text.size());
        if (cut || !(finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem)) continue;
        if (first + end < from || first + start > to) continue;
        const QStringView word = text.sliced(first + start, end - start);
        const bool letters = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
        const bool digits = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        if (letters && !digits) visit(first + start, end - start);
    }
}

// The part of a block, in positions within it, whose words were checked when it was last
// underlined. Only blocks that were checked have one, and only they can carry underlines.
struct CheckedSpan : QTextBlockUserData {
    CheckedSpan(int from, int to) : from(from), to(to) {}
    int from, to;
};

}  // namespace

// Underlines the misspelt words of the area's text that is on screen, or was when its block was
// last checked; a block edited out of view loses its underlines. The underlines are formats of the
// blocks' layouts (what a QSyntaxHighlighter sets), set here directly: a syntax highlighter works
// through every character of every block that changes, which would double the time of a large
// paste. The word that ends at the text cursor is left alone while it is being typed.
class MisspeltWords : public QObject {
public:
    MisspeltWords(QPlainTextEdit& edit, const SpellDictionary& dictionary, QObject* parent)
        : QObject(parent), edit_(edit), document_(edit.document()), dictionary_(dictionary) {
        misspelt_.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        misspelt_.setUnderlineColor(Qt::red);
        connect(document_, &QTextDocument::contentsChange, this, &MisspeltWords::Changed);
        connect(&edit_, &QPlainTextEdit::cursorPositionChanged, this, &MisspeltWords::CheckTypedWord);
        CheckShown();
    }

    ~MisspeltWords() override {
        if (!document_) return;
        for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
            if (block.userData()) Forget(block);
    }

    // Checks the blocks on screen whose shown part was not checked yet.
    void CheckShown() {
        const QRect view = edit_.viewport()->rect();
        const int first = edit_.cursorForPosition(view.topLeft()).position();
        const int last = edit_.cursorForPosition(view.bottomRight()).position();
        shownFrom_ = first - int(kLongestWord);
        shownTo_ = last + int(kLongestWord);
        for (QTextBlock block = document_->findBlock(first); block.isValid() && block.position() <= last;
             block = block.next()) {
            const int from = std::max(0, first - block.position());
            const int to = std::min(block.length() - 1, last - block.position());
            const auto* checked = static_cast<const CheckedSpan*>(block.userData());
            if (from < to && !(checked && checked->from <= from && to <= checked->to)) Check(block);
        }
    }

    // A cursor selecting the misspelt word at the position (or just before it); null when none.
    QTextCursor MisspeltWordAt(const QTextCursor& at) const {
        const QTextBlock block = at.block();
        const QString text = block.text();
        const int position = at.positionInBlock();
        QTextCursor word;
        ForEachWord(text, position, position, [&](qsizetype start, qsizetype length) {
            if (!dictionary_.IsMisspelt(QStringView(text).sliced(start, length))) return;
            word = QTextCursor(block);
            word.setPosition(block.position() + int(start));
            word.setPosition(block.position() + int(start + length), QTextCursor::KeepAnchor);
        });
        return word;
    }

    QStringList Suggestions(const QString& word) const { return dictionary_.Suggestions(word).mid(0, kMostSuggestions); }

private:
    // The changed blocks on screen are checked again at once, so that no underline is seen out of
    // place; the others forget theirs.
    void Changed(int position, int /*removed*/, int added) {
        for (QTextBlock block = document_->findBlock(position); block.isValid(); block = block.next()) {
            const int at = block.position();
            if (at > position + added) break;
            if (at < shownTo_ && at + block.length() > shownFrom_)
                Check(block);
            else if (block.userData())
                Forget(block);
        }
    }

    void Check(QTextBlock block) {
        const QString text = block.text();
        const int from = std::clamp(shownFrom_ - block.position(), 0, int(text.size()));
        const int to = std::clamp(shownTo_ - block.position(), 0, int(text.size()));
        const QTextCursor cursor = edit_.textCursor();
        const int typing = cursor.block() == block && !cursor.hasSelection() ? cursor.positionInBlock() : -1;
        QList<QTextLayout::FormatRange> underlines;
        if (from < to) {
            ForEachWord(text, from, to, [&](qsizetype start, qsizetype length) {
                if (start + length == typing)
                    typingBlock_ = block.blockNumber();
                else if (dictionary_.IsMisspelt(QStringView(text).sliced(start, length)))
                    underlines.append({int(start), int(length), misspelt_});
            });
        }
        block.setUserData(new CheckedSpan(from, to));
        Underline(block, underlines);
    }

    void Forget(QTextBlock block) {
        block.setUserData(nullptr);
        Underline(block, {});
    }

    void Underline(const QTextBlock& block, const QList<QTextLayout::FormatRange>& underlines) {
        QTextLayout* layout = block.layout();
        if (layout->formats() == underlines) return;
        layout->setFormats(underlines);
        document_->markContentsDirty(block.position(), block.length());
    }

    // Once the cursor has left the word being typed, that word is checked.
    void CheckTypedWord() {
        if (typingBlock_ < 0 || !document_) return;
        const QTextBlock block = document_->findBlockByNumber(std::exchange(typingBlock_, -1));
        if (block.isValid() && block.userData()) Check(block);
    }

    QPlainTextEdit& edit_;
    QPointer<QTextDocument> document_;  // goes with the area, maybe before this
    const SpellDictionary& dictionary_;
    QTextCharFormat misspelt_;
    int shownFrom_ = 0, shownTo_ = 0;
    int typingBlock_ = -1;
};

void SetSpellChecking(QPlainTextEdit& edit, bool on, const QString& language) {
    auto* current = edit.findChild<SpellCheck*>(QString(), Qt::FindDirectChildrenOnly);
    if (on && !current) new SpellCheck(edit, language.isEmpty() ? UserSpellingLanguage() : language);
    if (!on) delete current;
}

QString UserSpellingLanguage() {
    QString language = QLocale::system().uiLanguages().value(0);
    if (language.isEmpty() || language == u"C" || language == u"POSIX") return QStringLiteral("en_US");
    return language.replace(u'-', u'_');
}

SpellCheck::SpellCheck(QPlainTextEdit& edit, QString language)
    : QObject(&edit), edit_(edit), viewport_(edit.viewport()), language_(std::move(language)) {
    lookSoon_.setSingleShot(true);
    lookSoon_.setInterval(0);
    connect(&lookSoon_, &QTimer::timeout, this, &SpellCheck::Look);
    edit_.installEventFilter(this);
    viewport_->installEventFilter(this);
    // The area scrolls for the keyboard with its scroll bars' signals blocked, but tells every
    // scroll here: a vertical one by its distance, a sideways one as an update of the whole view.
    // Smaller updates, such as the caret's blink, bring no new text into view.
    connect(&edit_, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0 || rect.contains(viewport_->rect())) lookSoon_.start();
    });
    connect(edit_.document(), &QTextDocument::contentsChange, &lookSoon_, qOverload<>(&QTimer::start));
    if (edit_.isVisible()) edit_.viewport()->update();
}

// Also called while the area is being destroyed: nothing here may call it but for a context menu.
bool SpellCheck::eventFilter(QObject* watched, QEvent* event) {
    const bool viewport = watched == viewport_;
    switch (event->type()) {
    case QEvent::Paint:
        if (viewport && !painted_) {
            painted_ = true;
            lookSoon_.start();  // the dictionary is loaded once the area is on screen
        }
        break;
    case QEvent::Resize:
        if (viewport) lookSoon_.start();
        break;
    case QEvent::ContextMenu:
        return OfferSuggestions(static_cast<const QContextMenuEvent&>(*event));
    default:
        break;
    }
    return false;
}

void SpellCheck::Look() {
    if (!painted_) return;
    if (!started_) Start();
    if (misspelt_) misspelt_->CheckShown();
}

void SpellCheck::Start() {
    started_ = true;
    if (const SpellDictionary* dictionary = SpellDictionary::ForLanguage(language_))
        misspelt_ = new MisspeltWords(edit_, *dictionary, this);
}

// Puts the suggestions for the misspelt word under the pointer (or at the text cursor, for a menu
// asked for from the keyboard) above the area's usual commands; false leaves the menu to the area.
bool SpellCheck::OfferSuggestions(const QContextMenuEvent& event) {
    if (!misspelt_ || edit_.isReadOnly()) return false;
    const QTextCursor at = event.reason() == QContextMenuEvent::Keyboard
                               ? edit_.textCursor()
                               : edit_.cursorForPosition(edit_.viewport()->mapFromGlobal(event.globalPos()));
    QTextCursor word = misspelt_->MisspeltWordAt(at);
    if (word.isNull()) return false;
    const QStringList suggestions = misspelt_->Suggestions(word.selectedText());
    if (suggestions.isEmpty()) return false;

    QMenu* menu = edit_.createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* usual = menu->actions().value(0);
    for (const QString& suggestion : suggestions) {
        auto* replace = new QAction(QString(suggestion).replace(u'&', QStringLiteral("&&")), menu);
        connect(replace, &QAction::triggered, this, [word, suggestion]() mutable { word.insertText(suggestion); });
        menu->insertAction(usual, replace);
    }
    menu->insertSeparator(usual);
    menu->popup(event.globalPos());
    return true;
}
