#include "button.h"

#include "application.h"
#include "controlfont.h"

TButton::TButton(QWidget *owner)
    : QPushButton(owner)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        Application->HandleEvent([this] { emit OnClick(this); });
    });
}

int TButton::fontHeight() const
{
    return controlFontHeight(this);
}

void TButton::setFontHeight(int height)
{
    setControlFontHeight(this, height);
}
