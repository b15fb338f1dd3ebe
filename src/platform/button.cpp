#include "button.h"

#include "application.h"
#include "controlfont.h"

#include <QKeyEvent>

TButton::TButton(QWidget *owner)
    : QPushButton(owner)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { Application->handleEvent([this] { emit OnClick(this); }); });
}

int TButton::fontHeight() const
{
    return controlFontHeight(this);
}

void TButton::setFontHeight(int height)
{
    setControlFontHeight(this, height);
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    // Outside a dialog QPushButton ignores Enter unless it is a default
    // button, and default buttons would take Enter from every control.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
