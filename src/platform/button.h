#pragma once

#include "tobject.h"

#include <QPushButton>

// A push button that reports clicks as OnClick(Sender).
class TButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)

public:
    explicit TButton(QWidget *owner = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }

    int fontHeight() const;
    void setFontHeight(int height);

signals:
    void OnClick(TObject *Sender);
};
