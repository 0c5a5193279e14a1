// Pasting 1 MB of prose into a shown text area of the main window's size, with spell checking off
// and on (English dictionary): the paste itself, the check of what comes into view, and a repaint.
//   paste_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "SpellCheck.h"

namespace {

// About 1 MB of English prose with a few misspelt words, in paragraphs of five sentences.
QString Prose() {
    const QStringList sentences{
        QStringLiteral("The harbor lights came on one by one as the evening tide rolled in over the sand."),
        QStringLiteral("Fishing boats returnd slowly, their engines humming a low and steady tune."),
        QStringLiteral("Gulls circled above the pier, calling out to each other until the light faded."),
        QStringLiteral("A lone walker stoped to watch the last ferry leave for the island."),
        QStringLiteral("Somewhere a radio played an old song about the sea and the people who wait."),
    };
    QString text;
    while (text.size() < 1024 * 1024) {
        text += sentences.join(u' ');
        text += u'\n';
    }
    return text;
}

// The misspelt words underlined in the whole text: what the check found in view.
qsizetype Underlines(const QPlainTextEdit& edit) {
    qsizetype count = 0;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
        count += block.layout()->formats().size();
    return count;
}

void PasteOneMegabyte(benchmark::State& state) {
    const bool checking = state.range(0) != 0;
    QPlainTextEdit edit;
    SetSpellChecking(edit, checking, QStringLiteral("en_US"));
    edit.resize(340, 80);
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit)) state.SkipWithError("the text area was not shown");
    auto* check = edit.findChild<SpellCheck*>();
    if (checking && !(check && QTest::qWaitFor([&] { return check->Started(); }, 5000)))
        state.SkipWithError("spell checking did not start");
    QApplication::clipboard()->setText(Prose());
    for (auto _ : state) {
        state.PauseTiming();
        edit.clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        edit.paste();
        QCoreApplication::processEvents();  // the check of what came into view
        edit.viewport()->repaint();
    }
    state.counters["bytes"] = double(edit.toPlainText().toUtf8().size());
    state.counters["underlines"] = double(Underlines(edit));
}

}  // namespace

BENCHMARK(PasteOneMegabyte)->ArgName("spell_checking")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
