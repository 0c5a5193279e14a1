// A bare Qt 6 Widgets window: the least start-up any Qt Widgets program can have.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Bare"));
    window.resize(640, 480);
    window.show();
    return application.exec();
}
