#include "formfixture.h"

FormFixture::FormFixture(QTime clock, Ticks ticks)
    : now(clock)
{
    resetState();
    Platform::Testing::setLocalTimeSource([this] { return systemTime(now); });
    Platform::Testing::setPlaySoundHandler([this](const char *path, HMODULE, unsigned flags) {
        sounds.append({QByteArray(path), flags});
        return true;
    });
    Platform::Testing::setFlashWindowHandler([this](const FLASHWINFO &info) {
        flashes.append(info);
        return true;
    });
    Application->CreateForm(Main);
    window = Main;
    window->show();
    if (ticks == Ticks::FromTest)
        window->SecTimer->setEnabled(false);
}

FormFixture::~FormFixture()
{
    delete window;
    Main = nullptr;
    Platform::Testing::setLocalTimeSource(nullptr);
    Platform::Testing::setPlaySoundHandler(nullptr);
    Platform::Testing::setFlashWindowHandler(nullptr);
}

SYSTEMTIME FormFixture::systemTime(QTime time)
{
    SYSTEMTIME st = {};
    st.wYear = 2026;
    st.wMonth = 12;
    st.wDay = 18;
    st.wDayOfWeek = 5;
    st.wHour = std::uint16_t(time.hour());
    st.wMinute = std::uint16_t(time.minute());
    st.wSecond = std::uint16_t(time.second());
    st.wMilliseconds = std::uint16_t(time.msec());
    return st;
}

void FormFixture::resetState()
{
    secsLeft = maxSecs = defaultItem = running = setsDone = 0;
    startTime = endTime = SYSTEMTIME{};
}

void FormFixture::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        now = now.addSecs(1);
        emit window->SecTimer->OnTimer(window->SecTimer);
    }
}

void FormFixture::clickStart()
{
    QTest::mouseClick(window->BTstartH, Qt::LeftButton);
}

bool FormFixture::choose(int index)
{
    QTest::mouseClick(window->BTmaximum, Qt::LeftButton);
    QRadioButton *entry = window->RGsetMaxMinutes->itemButton(index);
    if (!entry) {
        QTest::qFail(qPrintable(QStringLiteral("the chooser has no entry %1").arg(index)), __FILE__, __LINE__);
        return false;
    }
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(8, entry->height() / 2));
    return true;
}
