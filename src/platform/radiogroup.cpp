#include "radiogroup.h"

#include "application.h"
#include "controlfont.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

TRadioGroup::TRadioGroup(QWidget *owner)
    : QGroupBox(owner),
      buttons(new QButtonGroup(this))
{
    // Shown over sibling controls, it must hide them.
    setAutoFillBackground(true);
    buttons->setExclusive(true);
    connect(buttons, &QButtonGroup::idClicked, this, &TRadioGroup::userPicked);
}

int TRadioGroup::fontHeight() const
{
    return controlFontHeight(this);
}

void TRadioGroup::setFontHeight(int height)
{
    setControlFontHeight(this, height);
}

void TRadioGroup::setColumns(int columns)
{
    columnCount = qMax(1, columns);
    arrangeButtons();
}

QStringList TRadioGroup::items() const
{
    QStringList texts;
    for (const QRadioButton *entry : entries)
        texts << entry->text();
    return texts;
}

void TRadioGroup::setItems(const QStringList &texts)
{
    clearItems();
    for (const QString &text : texts)
        addItem(text);
}

void TRadioGroup::clearItems()
{
    qDeleteAll(entries);
    entries.clear();
    selected = -1;
}

void TRadioGroup::addItem(const QString &text)
{
    auto *entry = new QRadioButton(text, this);
    buttons->addButton(entry, int(entries.size()));
    entries.append(entry);
    arrangeButtons();
    entry->setVisible(true);
}

int TRadioGroup::itemCount() const
{
    return int(entries.size());
}

QRadioButton *TRadioGroup::itemButton(int index) const
{
    return index >= 0 && index < entries.size() ? entries[index] : nullptr;
}

void TRadioGroup::setItemIndex(int index)
{
    if (index < -1 || index >= itemCount())
        index = -1;
    if (index == selected)
        return;
    selected = index;
    markSelected();
    if (selected >= 0)
        Application->HandleEvent([this] { emit OnClick(this); });
}

void TRadioGroup::markSelected()
{
    // An exclusive group refuses to uncheck its last checked button.
    buttons->setExclusive(false);
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setChecked(i == selected);
    buttons->setExclusive(true);
}

void TRadioGroup::userPicked(int index)
{
    if (index == selected)
        return;
    selected = index;
    markSelected();
    Application->HandleEvent([this] { emit OnClick(this); });
}

void TRadioGroup::setAlign(Align align)
{
    alignment = align;
    if (parentWidget()) {
        parentWidget()->removeEventFilter(this);
        if (alignment == alClient) {
            parentWidget()->installEventFilter(this);
            setGeometry(parentWidget()->rect());
        }
    }
}

bool TRadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && alignment == alClient)
        setGeometry(parentWidget()->rect());
    return QGroupBox::eventFilter(watched, event);
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

void TRadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        arrangeButtons();
}

void TRadioGroup::arrangeButtons()
{
    if (entries.isEmpty())
        return;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect area = style()->subControlRect(QStyle::CC_GroupBox, &option,
                                               QStyle::SC_GroupBoxContents, this);
    const int rows = (int(entries.size()) + columnCount - 1) / columnCount;
    const int cellWidth = area.width() / columnCount;
    const int cellHeight = area.height() / rows;
    const int top = area.top() + (area.height() % rows) / 2;
    for (int i = 0; i < entries.size(); ++i) {
        const int column = i / rows;
        const int row = i % rows;
        entries[i]->setGeometry(area.left() + column * cellWidth + 4, top + row * cellHeight,
                                cellWidth - 4, cellHeight);
    }
}
