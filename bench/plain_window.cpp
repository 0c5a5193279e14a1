// The program's kind of window written directly in Qt 6 Widgets: a menu bar, a toolbar of a
// pictured button for each picture file given, and a text field. It separates what these widgets
// cost in Qt from what the program adds.
//   plain_window TITLE PICTURE...
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Plain"));
    for (const char* title : {"File", "Edit"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (const char* item : {"Open", "Copy", "Paste", "Preferences", "Quit"}) menu->addAction(QString::fromLatin1(item));
    }
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (int i = 2; i < argc; ++i) {
        const QString picture = QString::fromLocal8Bit(argv[i]);
        toolbar->addAction(QIcon(picture), QFileInfo(picture).baseName());
    }
    window.setCentralWidget(new QPlainTextEdit);
    window.resize(640, 480);
    window.show();
    return application.exec();
}
