/*
 * Shows one line of text in a label that is resized whenever its caption or font height is set.
 * Both setters end in autoSize(), which measures the text itself, while a colour change leaves the
 * size alone. A click is put together from a press and a release of the left button and goes out
 * through Application->handleEvent.
 */
#include "statictext.h"

#include "application.h"
#include "controlfont.h"

#include <QMouseEvent>

TStaticText::TStaticText(QWidget *owner)
    : QLabel(owner)
{
    // As plain text, a caption with markup in it is drawn as typed, which is also how autoSize()
    // measures it.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(BorderMargin);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
}

void TStaticText::setCaption(const QString &caption)
{
    setText(caption);
    autoSize();
}

int TStaticText::fontHeight() const
{
    return controlFontHeight(this);
}

void TStaticText::setFontHeight(int height)
{
    setControlFontHeight(this, height);
    autoSize();
}

QColor TStaticText::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TStaticText::setFontColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void TStaticText::autoSize()
{
    // Measuring shapes the whole text anew, and the handlers often set the
    // same caption twice in a row: the same text in the same font keeps the
    // size it was measured at.
    if (!measured || measuredText != text() || measuredFont != font()) {
        const QFontMetrics metrics(font());
        measuredText = text();
        measuredFont = font();
        // A text 40 pixels wide and 15 high gives 44 by 19, with the margin on both sides.
        measuredSize = QSize(metrics.horizontalAdvance(measuredText) + 2 * BorderMargin,
                             metrics.height() + 2 * BorderMargin);
        measured = true;
    }
    resize(measuredSize);
}

void TStaticText::mousePressEvent(QMouseEvent *event)
{
    pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TStaticText::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The press must have been the left button too, and dragging off the label before the release
    // cancels the click.
    const bool click = pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed = false;
    if (click)
        Application->handleEvent([this] { emit OnClick(this); });
}
