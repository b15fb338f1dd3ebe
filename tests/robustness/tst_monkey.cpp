// Thousands of random user events on the real window: clicks on whatever a
// user can reach, ticks, and answers to the clear-count question given from
// inside its own event loop. After every event the timer state must hold
// together and agree with a small model of the countdown.
//
// The run is reproducible: the seed is printed with any failure and can be
// set with VESKER_MONKEY_SEED.
#include "dialoganswer.h"
#include "formfixture.h"
#include "testmain.h"

#include <QDeadlineTimer>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>

#include <functional>
#include <iterator>

namespace {

// Used unless VESKER_MONKEY_SEED is set. All random choices come from one generator, so the same
// seed replays the same choices.
constexpr quint32 defaultSeed = 20261218;
// Counts events that really took place; rolls that hit nothing a user could reach are not counted.
constexpr int eventCount = 10000;

// Minutes do not roll over into hours: 1260 gives "21:00", 5 gives "00:05" and 3600 would give
// "60:00".
QString minSec(int secs)
{
    return QString::asprintf("%02d:%02d", secs / 60, secs % 60);
}

bool isDurationSecs(int secs)
{
    for (int m : durationMins)
        if (m * 60 == secs)
            return true;
    return false;
}

// What the countdown should be doing, kept from the events alone.
struct Model
{
    int running = 0;
    // Only meaningful while running; checkState compares it with the program's value in that state
    // alone.
    int secsLeft = 0;
    // 21 minutes, in step with the "21:00" display below. Both have to match a freshly made
    // window, since the first event is already checked against them.
    int maxSecs = 1260;
    int setsDone = 0;
    bool chooserShown = false;
    QString caption = QStringLiteral("Start");
    QString display = QStringLiteral("21:00");
    // Goes up for a completed set and also for a click on the display, while flashes goes up for
    // completed sets only.
    qsizetype sounds = 0;
    qsizetype flashes = 0;
    // This and the next counter do not describe the window. They record that sets ended in the two
    // awkward situations, and randomEvents demands at least one of each.
    int completedBehindChooser = 0;
    int completedBehindQuestion = 0;

    void tick()
    {
        // A tick while stopped leaves even the display alone, so the time at which the user
        // stopped stays readable.
        if (!running)
            return;
        // Decrements before testing, so a set started at 5 shows 00:04 after one tick and
        // completes on the fifth, not the sixth.
        if (--secsLeft <= 0) {
            if (chooserShown)
                ++completedBehindChooser;
            // This asks the real application, not the model, so clearCount has to call tick()
            // while the question is still open.
            if (QApplication::activeModalWidget())
                ++completedBehindQuestion;
            secsLeft = 0;
            running = 0;
            caption = QStringLiteral("Start");
            ++setsDone;
            ++sounds;
            ++flashes;
        }
        // Runs for the completing tick too, which is why a finished set reads "00:00".
        display = minSec(secsLeft);
    }

    void startStop()
    {
        // Stopping keeps the display, but "Restart" does not resume: the next start counts from
        // the full duration again. The display changes only with the next tick, so a 21-minute
        // countdown stopped at 10:00 and restarted still shows 10:00, then 20:59.
        if (running) {
            running = 0;
            caption = QStringLiteral("Restart");
        } else {
            running = 1;
            // The one-minute entry is the test entry and counts five seconds, though maxSecs and
            // the display after choosing it still say one minute.
            secsLeft = maxSecs == 60 ? 5 : maxSecs;
            caption = QStringLiteral("Stop");
        }
    }

    // The index must lie inside durationMins. Choosing an entry also stops a countdown in progress
    // and hides the chooser; secsLeft may stay stale because nothing reads it until the next start
    // sets it.
    void choose(int index)
    {
        running = 0;
        caption = QStringLiteral("Start");
        maxSecs = durationMins[index] * 60;
        display = minSec(maxSecs);
        chooserShown = false;
    }
};

} // namespace

class TestMonkey : public QObject
{
    Q_OBJECT

private slots:
    void randomEvents();

private:
    QString checkState(const QString &event) const;
    bool reachable(QWidget *w, QPoint at) const;
    bool clickIfReachable(QWidget *w, QPoint at);
    QString clickFrame();
    QString clickBackground();
    QString clearCount();

    // Borrowed: points at the fixture local to randomEvents and is null outside that run.
    FormFixture *f = nullptr;
    QRandomGenerator rng;
    Model model;
    // The program's setsDone just before the current event, so that a fall can be noticed without
    // the model.
    int previousSets = 0;
    // True when the current event answered the question with anything but No, the one case in
    // which setsDone may fall.
    bool clearedNotNo = false;
};

// The state checks, on the real state first and then against the model.
// Returns what is wrong, or nothing.
QString TestMonkey::checkState(const QString &event) const
{
    // Collects all complaints instead of stopping at the first, because one fault often shows in
    // several places and the combination helps to find it.
    QStringList wrong;
    TRadioGroup *chooser = f->window->RGsetMaxMinutes;
    const QString caption = f->startCaption();

    if (running != 0 && running != 1)
        wrong << QStringLiteral("running is %1").arg(running);
    if (!isDurationSecs(maxSecs))
        wrong << QStringLiteral("maxSecs %1 is not a duration of the table").arg(maxSecs);
    // With the chooser open, -1 is accepted; once it is hidden, an entry has to be selected.
    if (chooser->itemIndex() == -1 && !chooser->isVisible())
        wrong << QStringLiteral("no entry selected while the chooser is hidden");
    // Has to come before the next test, which uses the index to read durationMins.
    if (chooser->itemIndex() >= durationCount)
        wrong << QStringLiteral("entry %1 selected, past the table").arg(chooser->itemIndex());
    else if (!chooser->isVisible() && chooser->itemIndex() >= 0 && durationMins[chooser->itemIndex()] * 60 != maxSecs)
        wrong << QStringLiteral("entry %1 selected but maxSecs is %2").arg(chooser->itemIndex()).arg(maxSecs);
    // The buttons must agree with the index one by one: the selected entry is checked and no other
    // is. With index -1 none may be checked.
    for (int i = 0; i < chooser->itemCount(); ++i) {
        if (!chooser->itemButton(i))
            wrong << QStringLiteral("entry %1 of %2 has no button").arg(i).arg(chooser->itemCount());
        else if (chooser->itemButton(i)->isChecked() != (i == chooser->itemIndex()))
            wrong << QStringLiteral("entry %1 marked %2 with index %3")
                         .arg(i)
                         .arg(chooser->itemButton(i)->isChecked())
                         .arg(chooser->itemIndex());
    }
    // Compares two truths, so it catches both a running timer without "Stop" and a "Stop" left on
    // a stopped one.
    if ((running == 1) != (caption == QLatin1String("Stop")))
        wrong << QStringLiteral("running %1 with caption \"%2\"").arg(running).arg(caption);
    if (running == 0 && caption != QLatin1String("Start") && caption != QLatin1String("Restart"))
        wrong << QStringLiteral("stopped with caption \"%1\"").arg(caption);
    if (f->counter() != QStringLiteral("Completed Sets: ") + QString::number(setsDone))
        wrong << QStringLiteral("counter \"%1\" with setsDone %2").arg(f->counter()).arg(setsDone);
    if (setsDone < previousSets && !clearedNotNo)
        wrong << QStringLiteral("setsDone fell from %1 to %2 without a clear").arg(previousSets).arg(setsDone);
    // The minutes are padded to two places, so 60 seconds must read "CurMax:  1" with two spaces
    // and 1260 "CurMax: 21".
    if (!f->clockLine().endsWith(QStringLiteral("CurMax: %1").arg(maxSecs / 60, 2)))
        wrong << QStringLiteral("clock line \"%1\" with maxSecs %2").arg(f->clockLine()).arg(maxSecs);

    if (running != model.running)
        wrong << QStringLiteral("running %1, expected %2").arg(running).arg(model.running);
    // After a stop or a choice the model does not follow the leftover seconds, hence the
    // condition.
    if (model.running && secsLeft != model.secsLeft)
        wrong << QStringLiteral("secsLeft %1, expected %2").arg(secsLeft).arg(model.secsLeft);
    if (maxSecs != model.maxSecs)
        wrong << QStringLiteral("maxSecs %1, expected %2").arg(maxSecs).arg(model.maxSecs);
    if (setsDone != model.setsDone)
        wrong << QStringLiteral("setsDone %1, expected %2").arg(setsDone).arg(model.setsDone);
    if (chooser->isVisible() != model.chooserShown)
        wrong << QStringLiteral("chooser shown %1, expected %2").arg(chooser->isVisible()).arg(model.chooserShown);
    if (caption != model.caption)
        wrong << QStringLiteral("caption \"%1\", expected \"%2\"").arg(caption, model.caption);
    if (f->display() != model.display)
        wrong << QStringLiteral("display \"%1\", expected \"%2\"").arg(f->display(), model.display);
    if (f->sounds.size() != model.sounds)
        wrong << QStringLiteral("%1 sound requests, expected %2").arg(f->sounds.size()).arg(model.sounds);
    if (f->flashes.size() != model.flashes)
        wrong << QStringLiteral("%1 flash requests, expected %2").arg(f->flashes.size()).arg(model.flashes);

    if (wrong.isEmpty())
        return {};
    return event + QStringLiteral(": ") + wrong.join(QStringLiteral("; "));
}

// A user reaches a point of a control only if the control is shown and
// enabled there and nothing lies on top of it.
bool TestMonkey::reachable(QWidget *w, QPoint at) const
{
    // The point is in the widget's own coordinates. An open modal dialog makes everything in the
    // window unreachable.
    if (QApplication::activeModalWidget() || !w->isVisible() || !w->isEnabled() || !w->rect().contains(at))
        return false;
    QWidget *hit = f->window->childAt(w->mapTo(f->window, at));
    // For the window itself the point must hit bare background, as a child there would get a real
    // user's click.
    if (w == f->window)
        return hit == nullptr;
    // A hit on a part inside the control counts as a hit on the control.
    return hit == w || w->isAncestorOf(hit);
}

bool TestMonkey::clickIfReachable(QWidget *w, QPoint at)
{
    if (!reachable(w, at))
        return false;
    // QTest delivers the click straight to the given widget, even if another covers it, so the
    // check above is what keeps the event one a user could cause.
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    return true;
}

// A point of the open chooser outside every entry: its caption, its frame
// or the gaps between the cells.
QString TestMonkey::clickFrame()
{
    TRadioGroup *chooser = f->window->RGsetMaxMinutes;
    // Tries are limited because the chooser may be covered or offer few free points. An empty
    // result tells randomEvents that nothing happened.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QPoint at(rng.bounded(chooser->width()), rng.bounded(chooser->height()));
        if (!chooser->childAt(at) && clickIfReachable(chooser, at))
            return QStringLiteral("click chooser frame at %1,%2").arg(at.x()).arg(at.y());
    }
    return {};
}

QString TestMonkey::clickBackground()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const QPoint at(rng.bounded(f->window->width()), rng.bounded(f->window->height()));
        if (clickIfReachable(f->window, at))
            return QStringLiteral("click window at %1,%2").arg(at.x()).arg(at.y());
    }
    return {};
}

// Click the set counter and answer its question from inside the question's
// own event loop, after letting a few ticks arrive behind it.
QString TestMonkey::clearCount()
{
    QWidget *counter = f->window->BTcurset;
    const QPoint centre = counter->rect().center();
    if (!reachable(counter, centre))
        return {};

    // The letter keys press their button with a short animation that takes
    // real time; give them a smaller share to keep the run quick.
    static const DialogAnswer answers[] = {DialogAnswer::ClickYes, DialogAnswer::ClickNo,  DialogAnswer::Enter,
                                           DialogAnswer::Esc,      DialogAnswer::Close,    DialogAnswer::ClickYes,
                                           DialogAnswer::ClickNo,  DialogAnswer::Enter,    DialogAnswer::Esc,
                                           DialogAnswer::Close,    DialogAnswer::ClickYes, DialogAnswer::ClickNo,
                                           DialogAnswer::Enter,    DialogAnswer::Esc,      DialogAnswer::Close,
                                           DialogAnswer::KeyY,     DialogAnswer::KeyN};
    // Of the 17 entries, the five quick answers appear three times each and the two letter keys
    // once, so a letter key comes up in 2 of 17 questions.
    const DialogAnswerInfo &answer = answerInfo(answers[rng.bounded(int(std::size(answers)))]);
    // Seven times in ten no tick arrives behind the question, otherwise one to five do.
    const int ticksBehind = rng.bounded(10) < 7 ? 0 : 1 + rng.bounded(5);
    QString event = QStringLiteral("click counter, %1 ticks, answer %2").arg(ticksBehind).arg(answer.name);
    QString problem;
    bool asked = false;
    // Cannot expire until the answer has been given; the handler then sets it to ten seconds.
    QDeadlineTimer answered(QDeadlineTimer::Forever);

    // The click below does not return until the question is closed, so the answer must come from a
    // timer that fires inside the question's event loop. The handler captures locals by reference,
    // which works because the timer is a local too and is stopped before they go.
    QTimer poll;
    poll.setInterval(1);
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        if (asked) {
            // An answer that does not close the box would leave us here for good.
            if (answered.hasExpired()) {
                problem = QStringLiteral("the question stayed open after the answer");
                box->close();
                // If the box is still up after close(), hiding it ends its event loop, so the test
                // can report the problem instead of hanging.
                if (QApplication::activeModalWidget() == box)
                    box->hide();
            }
            return;
        }
        // Set before anything else, since carrying out the answer may run events and let this
        // timer fire again; a second call must not answer twice.
        asked = true;
        for (int i = 0; i < ticksBehind; ++i) {
            // Each real tick is paired with a model tick and checked at once, while the question
            // is still open. Only the first mismatch is kept.
            f->tick();
            model.tick();
            const QString wrong = checkState(event + QStringLiteral(" (tick behind the question)"));
            if (!wrong.isEmpty() && problem.isEmpty())
                problem = wrong;
        }
        if (auto *question = qobject_cast<QMessageBox *>(box)) {
            const QString wrong = answer.carryOut(question);
            if (!wrong.isEmpty())
                problem = wrong;
        } else {
            problem = QStringLiteral("the question is not a message box");
        }
        answered.setRemainingTime(10000);
    });
    poll.start();
    QTest::mouseClick(counter, Qt::LeftButton, {}, centre);
    poll.stop();

    if (!asked)
        problem = QStringLiteral("no question was asked");
    // Applied after the ticks, so a set completed behind the question is wiped as well: 3 sets,
    // one more behind the question, then Yes gives 0. The sound and flash totals stay.
    if (answer.result != mrNo) {
        model.setsDone = 0;
        clearedNotNo = true;
    }
    // randomEvents recognises a failed question by the " -- " in the event text, so no ordinary
    // event description may contain it.
    if (!problem.isEmpty())
        event += QStringLiteral(" -- ") + problem + QStringLiteral(" --");
    return event;
}

// Each round rolls an event, performs it on the window if a user could, applies the same step to
// the model and compares the two. The model is changed only after a click was really delivered;
// otherwise it would drift from the window.
void TestMonkey::randomEvents()
{
    quint32 seed = defaultSeed;
    if (qEnvironmentVariableIsSet("VESKER_MONKEY_SEED"))
        seed = quint32(qEnvironmentVariableIntValue("VESKER_MONKEY_SEED"));
    rng.seed(seed);
    qInfo("monkey seed %u", seed);

    FormFixture fixture;
    f = &fixture;
    // QFAIL and QVERIFY2 leave the function early, so the pointer is reset by a guard. Declared
    // after the fixture, it runs before the fixture is destroyed.
    const auto forget = qScopeGuard([this] { f = nullptr; });
    model = Model{};
    TMain *w = f->window;
    QStringList recent;

    int done = 0;
    QMap<QString, int> kinds;
    while (done < eventCount) {
        // Must be read before the event, or a fall in the count could not be seen.
        previousSets = setsDone;
        clearedNotNo = false;
        QString event;
        QString kind;
        // The bands give each kind its share of the rolls, for example 42 in 100 for ticks and 3
        // for the counter. Shares of completed events differ, because unreachable ones are
        // dropped.
        const int roll = rng.bounded(100);
        if (roll < 42) {
            kind = QStringLiteral("tick");
            f->tick();
            model.tick();
            event = kind;
        } else if (roll < 57) {
            kind = QStringLiteral("start");
            if (clickIfReachable(w->BTstartH, w->BTstartH->rect().center())) {
                model.startStop();
                event = kind;
            }
        } else if (roll < 63) {
            kind = QStringLiteral("setmax");
            if (clickIfReachable(w->BTmaximum, w->BTmaximum->rect().center())) {
                // Opening the chooser leaves the countdown running, which is how a set can
                // complete behind it.
                model.chooserShown = true;
                event = kind;
            }
        } else if (roll < 66) {
            kind = QStringLiteral("counter");
            event = clearCount();
        } else if (roll < 72) {
            kind = QStringLiteral("display");
            if (clickIfReachable(w->STh, w->STh->rect().center())) {
                // A click on the display asks for the sound alone, without a flash or a completed
                // set.
                ++model.sounds;
                event = kind;
            }
        } else if (roll < 74) {
            kind = QStringLiteral("lines");
            QWidget *line = rng.bounded(2) ? static_cast<QWidget *>(w->STtime) : w->STstatus;
            // These lines and the background have no model step: clicking them must change
            // nothing.
            if (clickIfReachable(line, line->rect().center()))
                event = QStringLiteral("click ") + line->objectName();
        } else if (roll < 76) {
            kind = QStringLiteral("background");
            event = clickBackground();
        } else if (roll < 88) {
            kind = QStringLiteral("entry");
            // The test entry half of the time, so sets complete often.
            const int index = rng.bounded(2) ? 0 : rng.bounded(durationCount);
            QRadioButton *entry = w->RGsetMaxMinutes->itemButton(index);
            if (entry && clickIfReachable(entry, QPoint(8, entry->height() / 2))) {
                model.choose(index);
                event = QStringLiteral("choose %1").arg(index);
            }
        } else {
            kind = QStringLiteral("frame");
            if (w->RGsetMaxMinutes->isVisible())
                event = clickFrame();
        }
        if (event.isEmpty())
            continue; // not something a user could do right now
        // Let the window paint and settle, as between a user's actions.
        QCoreApplication::processEvents();
        // Skipped rolls never get here, so the numbers in a report count real events only.
        ++done;
        ++kinds[kind];
        recent.append(QStringLiteral("%1: %2").arg(done).arg(event));
        if (recent.size() > 12)
            recent.removeFirst();

        QString wrong = checkState(event);
        // A problem found inside the question is reported even if the state looks right
        // afterwards; if both failed, both are told.
        if (event.contains(QLatin1String(" -- ")))
            wrong = wrong.isEmpty() ? event : event + QStringLiteral("; ") + wrong;
        if (!wrong.isEmpty()) {
            // The seed fills both %1 places. The last two texts go in through one call, so a
            // percent sign inside the first is not taken for a place marker.
            const QString report = QStringLiteral("seed %1 (rerun with VESKER_MONKEY_SEED=%1), event %2: %3\n"
                                                  "latest events:\n  %4")
                                       .arg(seed)
                                       .arg(done)
                                       .arg(wrong, recent.join(QStringLiteral("\n  ")));
            QFAIL(qPrintable(report));
        }
    }

    // The run must have reached every kind of event, or it proved little.
    for (const char *k : {"tick", "start", "setmax", "counter", "display", "lines", "background", "entry", "frame"})
        QVERIFY2(kinds.value(QLatin1String(k)) > 0, k);
    // Flashes stand for completed sets here because, unlike setsDone, they are not reset when the
    // count is cleared.
    QVERIFY2(model.flashes > 50, "too few completed sets to mean anything");
    QVERIFY2(model.completedBehindChooser > 0, "no set completed while the chooser was up");
    QVERIFY2(model.completedBehindQuestion > 0, "no set completed while the question was open");
    qInfo("events by kind: %s; sets completed: %lld, %d behind the chooser, %d behind the question", qPrintable([&] {
              QStringList parts;
              for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
                  parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
              return parts.join(QStringLiteral(", "));
          }()),
          qlonglong(model.flashes), model.completedBehindChooser, model.completedBehindQuestion);
}

VESKER_TEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
