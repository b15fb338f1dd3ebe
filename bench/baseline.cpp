// The floor for this toolkit: a bare Qt Widgets window with one label
// counting down from 21:00 on a precise one-second timer.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("21:00"));
    label.setWindowTitle(QStringLiteral("Vesk Baseline"));
    QFont font = label.font();
    font.setPixelSize(64);
    font.setBold(true);
    label.setFont(font);
    label.setAlignment(Qt::AlignCenter);

    int secsLeft = 21 * 60;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &label, [&] {
        if (secsLeft > 0)
            --secsLeft;
        label.setText(QString::asprintf("%02d:%02d", secsLeft / 60, secsLeft % 60));
    });
    timer.start();
    label.show();
    return app.exec();
}
