#pragma once

#include "tobject.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A framed group of radio buttons laid out in columns of equal cells, filled
// top to bottom before the next column. OnClick is raised when the user
// picks an entry that is not selected, and when code selects a valid entry
// other than the current one (at once, after the index has changed).
// Emptying the list, adding entries and selecting -1 raise nothing. Each
// entry takes clicks over its whole cell; only the selected entry is a tab
// stop.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
    Q_PROPERTY(Align align READ align WRITE setAlign)

public:
    // alClient keeps the group the size of its parent's client area.
    enum Align { alNone, alClient };
    Q_ENUM(Align)

    explicit TRadioGroup(QWidget *owner = nullptr);

    QString caption() const { return title(); }
    void setCaption(const QString &caption) { setTitle(caption); }

    int fontHeight() const;
    void setFontHeight(int height);

    int columns() const { return columnCount; }
    void setColumns(int columns);

    QStringList items() const;
    void setItems(const QStringList &texts);
    void clearItems();
    void addItem(const QString &text);
    int itemCount() const;

    int itemIndex() const { return selected; }
    void setItemIndex(int index);

    // The radio button of entry i, for tests and accessibility.
    QRadioButton *itemButton(int index) const;

    void BringToFront() { raise(); }

    Align align() const { return alignment; }
    void setAlign(Align align);

signals:
    void OnClick(TObject *Sender);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markSelected();
    void setTabStop(QRadioButton *entry) const;
    void userPicked(int index);
    void arrangeButtons();
    QRect frameRect() const;
    QRect entriesArea() const;

    QButtonGroup *buttons;
    QList<QRadioButton *> entries;
    QList<QRadioButton *> spareEntries;
    int columnCount = 1;
    int selected = -1;
    Align alignment = alNone;
};
