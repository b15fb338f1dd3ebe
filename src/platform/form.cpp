#include "form.h"

#include "application.h"
#include "controlfont.h"
#include "launchfeedback.h"
#include "nativewindow.h"
#include "windowframe.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QWindow>

TForm::TForm(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
}

TForm::TForm(QWidget *owner, int)
    : TForm(owner)
{
}

void TForm::setBorderStyle(BorderStyle style)
{
    frameStyle = style;
    applyFrameStyle();
}

int TForm::fontHeight() const
{
    return controlFontHeight(this);
}

void TForm::setFontHeight(int height)
{
    setControlFontHeight(this, height);
}

HWND TForm::Handle() const
{
    return windowHandle();
}

void TForm::applyFrameStyle()
{
    // Before the native window exists there is nothing to set; the first
    // show comes back here once it does, before the window is mapped.
    QWindow *window = windowHandle();
    if (!window)
        return;
    Backend::setFrameFixed(window, frameStyle == bsSingle);
}

void TForm::setVisible(bool visible)
{
    // Placed before the native window exists, the window system takes the
    // checked place at once. The frame the window manager will add is not
    // known yet; the place is checked again once the window is on screen.
    if (visible && !shownOnce && !isVisible())
        Backend::keepFrameOnScreen(this);
    QWidget::setVisible(visible);
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring from minimised sends spontaneous show events; only the
    // program's own first show counts.
    if (shownOnce || event->spontaneous())
        return;
    shownOnce = true;
    applyFrameStyle();
    applyTaskBarText();
    if (QWindow *window = windowHandle()) {
        Backend::tagWindowWithLaunch(window);
        awaitingFrame = true;
        window->installEventFilter(this);
    }
    Application->handleEvent([this] { emit OnShow(this); });
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    // A window manager frames the window before it maps it, so by the
    // first exposure the frame's real size is known. Only this first
    // placement is corrected: where the user later drags the window is the
    // user's choice.
    if (awaitingFrame && event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        awaitingFrame = false;
        watched->removeEventFilter(this);
        Backend::endLaunchFeedback(windowHandle());
        if (windowState() == Qt::WindowNoState)
            Backend::keepFrameOnScreen(this);
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void TForm::applyTaskBarText()
{
    // Task bars show the icon name where a window sets one; the title bar
    // keeps the window's own caption.
    if (!Application || Application->title().isEmpty())
        return;
    setWindowIconText(Application->title());
    Backend::setIconName(windowHandle(), Application->title());
}
