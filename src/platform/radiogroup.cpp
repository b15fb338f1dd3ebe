#include "radiogroup.h"

#include "application.h"
#include "controlfont.h"

#include <QButtonGroup>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <utility>

namespace {

// Space between a cell's left edge and its radio circle.
constexpr int entryIndent = 6;

// An entry covers its whole cell and takes clicks anywhere in it, not only
// on its circle and label.
class CellRadioButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.rect.setLeft(option.rect.left() + entryIndent);
        painter.drawControl(QStyle::CE_RadioButton, option);
    }
};

} // namespace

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

// Emptied entries are kept, hidden, for the next ones added: the first
// showing replaces the stored list with one as long, and relabelling a
// button costs far less than making one.
void TRadioGroup::clearItems()
{
    // Unchecked while still in the group with its exclusivity off: neither
    // the group nor, outside it, the radio buttons' own sibling rule lets
    // the last checked one go.
    buttons->setExclusive(false);
    for (QRadioButton *entry : std::as_const(entries)) {
        entry->setChecked(false);
        buttons->removeButton(entry);
        if (entry->hasFocus())
            entry->clearFocus();
        entry->hide();
    }
    buttons->setExclusive(true);
    spareEntries += std::exchange(entries, {});
    selected = -1;
}

void TRadioGroup::addItem(const QString &text)
{
    QRadioButton *entry = spareEntries.isEmpty() ? new CellRadioButton(this) : spareEntries.takeFirst();
    entry->setText(text);
    buttons->addButton(entry, int(entries.size()));
    entries.append(entry);
    setTabStop(entry);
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
        Application->handleEvent([this] { emit OnClick(this); });
}

void TRadioGroup::markSelected()
{
    // An exclusive group refuses to uncheck its last checked button.
    buttons->setExclusive(false);
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setChecked(i == selected);
    buttons->setExclusive(true);
    for (QRadioButton *entry : std::as_const(entries))
        setTabStop(entry);
}

// The group offers one tab stop, its selected entry, and none while no entry
// is selected. Qt moves the stop to an entry when it is checked, but keeps it
// on an unchecked one.
void TRadioGroup::setTabStop(QRadioButton *entry) const
{
    const bool stop = selected >= 0 && entry == entries.value(selected);
    entry->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::userPicked(int index)
{
    if (index == selected)
        return;
    selected = index;
    markSelected();
    Application->handleEvent([this] { emit OnClick(this); });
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

// The etched frame starts half a text line down, so that the caption sits
// in its top edge.
QRect TRadioGroup::frameRect() const
{
    const int top = fontMetrics().height() / 2;
    return rect().adjusted(0, top, -1, -1);
}

QRect TRadioGroup::entriesArea() const
{
    return rect().adjusted(2, fontMetrics().height(), -2, -2);
}

void TRadioGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette pal = palette();
    const QRect frame = frameRect();
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(pal.color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));

    if (title().isEmpty())
        return;
    const QFontMetrics metrics = fontMetrics();
    const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
    painter.fillRect(caption, pal.color(QPalette::Window));
    painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}

void TRadioGroup::arrangeButtons()
{
    if (entries.isEmpty())
        return;
    const QRect area = entriesArea();
    const int rows = (int(entries.size()) + columnCount - 1) / columnCount;
    const int cellWidth = area.width() / columnCount;
    const int cellHeight = area.height() / rows;
    const int top = area.top() + (area.height() % rows) / 2;
    for (int i = 0; i < entries.size(); ++i) {
        const int column = i / rows;
        const int row = i % rows;
        entries[i]->setGeometry(area.left() + column * cellWidth, top + row * cellHeight, cellWidth, cellHeight);
    }
}
