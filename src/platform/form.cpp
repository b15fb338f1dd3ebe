#include "form.h"

#include "application.h"
#include "controlfont.h"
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
    if (frameStyle == bsSingle)
        setFixedFrame(window);
    else
        setSizeableFrame(window);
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
    Application->HandleEvent([this] { emit OnShow(this); });
}

void TForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
