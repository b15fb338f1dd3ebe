// Tick schedule of the real program: creates the real window, starts a
// countdown with its Start button and stamps every tick of its SecTimer
// (after the real handler has run) on the steady clock.
//
//   vesker_bench_ticks SECONDS
//
// Stops after SECONDS intervals and prints one line:
//   ticks=N accumulated_ms=.. worst_ms=.. best_ms=.. median_ms=..
#include "application.h"
#include "veskform.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    if (seconds < 2) {
        std::fprintf(stderr, "usage: %s SECONDS (at least 2)\n", argv[0]);
        return 2;
    }

    TApplication application(argc, argv);
    Application->Initialize();
    Application->setTitle(QStringLiteral("Vesker Timer"));
    Application->CreateForm(Main);

    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> ticks;
    ticks.reserve(seconds + 1);
    bool counting = false;
    // Connected after the form's own handler, so each stamp follows the
    // real work of the tick.
    QObject::connect(Main->SecTimer, &TTimer::OnTimer, Main, [&](TObject *) {
        if (!counting)
            return;
        ticks.push_back(Clock::now());
        if (int(ticks.size()) > seconds)
            QCoreApplication::quit();
    });
    // Start a countdown once the window is shown and the loop runs. The
    // longest duration outlasts any run of this bench.
    QTimer::singleShot(0, Main, [&] {
        Main->RGsetMaxMinutes->setItemIndex(durationCount - 1);
        Main->RGsetMax(nullptr);
        Main->BTstartH->click();
        counting = running == 1;
        if (!counting) {
            std::fprintf(stderr, "ticks: the Start button did not start a countdown\n");
            QCoreApplication::exit(1);
        }
    });
    Application->Run();
    if (int(ticks.size()) <= seconds)
        return 1;

    std::vector<double> intervals;
    for (size_t i = 1; i < ticks.size(); ++i)
        intervals.push_back(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
    const double total = std::chrono::duration<double, std::milli>(ticks.back() - ticks.front()).count();
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    std::printf("ticks=%zu accumulated_ms=%.3f worst_ms=%.3f best_ms=%.3f median_ms=%.3f\n", ticks.size(),
                total - 1000.0 * double(intervals.size()), sorted.back(), sorted.front(), sorted[sorted.size() / 2]);
    return 0;
}
