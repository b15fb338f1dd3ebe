#pragma once

#include "tobject.h"

#include <QPushButton>

// A push button that reports clicks as OnClick(Sender). Enter or Space
// presses it while it has the focus; it is never a default button, so Enter
// elsewhere in the window presses nothing.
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

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
