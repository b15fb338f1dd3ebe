#pragma once

#include "tobject.h"

#include <QColor>
#include <QLabel>

// A left-aligned text that sizes itself to its caption (growing to the right
// and down from its top-left corner), never takes the focus and reports
// clicks as OnClick(Sender).
class TStaticText : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)

public:
    static constexpr int BorderMargin = 2;

    explicit TStaticText(QWidget *owner = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString &caption);

    int fontHeight() const;
    void setFontHeight(int height);

    QColor fontColor() const;
    void setFontColor(const QColor &color);

signals:
    void OnClick(TObject *Sender);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void autoSize();

    bool pressed = false;
    bool measured = false;
    QString measuredText;
    QFont measuredFont;
    QSize measuredSize;
};
