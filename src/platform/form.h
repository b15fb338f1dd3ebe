#pragma once

#include "tobject.h"

#include <QWidget>

class QWindow;
using HWND = QWindow *;

// Base of the program's window: stored position, frame style, the window
// font, and an OnShow event raised once, before the first showing reaches
// the screen. The first showing keeps the whole frame on the screen and
// names the task-bar entry after the application title.
class TForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int left READ left WRITE setLeft)
    Q_PROPERTY(int top READ top WRITE setTop)
    Q_PROPERTY(BorderStyle borderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)

public:
    enum BorderStyle { bsSizeable, bsSingle };
    Q_ENUM(BorderStyle)

    explicit TForm(QWidget *owner = nullptr);
    // Creates a window without a definition; the int is ignored.
    TForm(QWidget *owner, int);

    int left() const { return pos().x(); }
    void setLeft(int x) { move(x, pos().y()); }
    int top() const { return pos().y(); }
    void setTop(int y) { move(pos().x(), y); }

    BorderStyle borderStyle() const { return frameStyle; }
    void setBorderStyle(BorderStyle style);

    int fontHeight() const;
    void setFontHeight(int height);

    // The native window, or null while it has none; never creates one.
    HWND Handle() const;

    void setVisible(bool visible) override;

signals:
    void OnShow(TObject *Sender);
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFrameStyle();
    void applyTaskBarText();

    BorderStyle frameStyle = bsSizeable;
    bool shownOnce = false;
    // From the first showing until the window is first on screen.
    bool awaitingFrame = false;
};
