/*
 * Builds the state-number popup as a menu whose only visible item is a widget holding a grid of
 * tool buttons, one per entry. Each entry is also a hidden action of the menu. Rebuild and Adjust
 * keep entries_ at the state count, and AddExtra and RemoveExtra add or drop the single extra
 * entry. Each change ends in Relayout, which rebuilds every button from entries_ followed by
 * extra_. A button click stores its action as the choice and closes the menu.
 */
#include "ui/editor/StatePopup.h"

#include <QGridLayout>
#include <QToolButton>
#include <QWidgetAction>

namespace kov {

StatePopup::StatePopup(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("PopupMenu1"));
    gridWidget_ = new QWidget(this);
    grid_ = new QGridLayout(gridWidget_);
    grid_->setContentsMargins(2, 2, 2, 2);
    grid_->setSpacing(0);
    gridAction_ = new QWidgetAction(this);
    gridAction_->setDefaultWidget(gridWidget_);
    addAction(gridAction_);
}

QAction* StatePopup::AddEntry(const QString& caption)
{
    // The entry itself stays out of sight; its button in the grid stands for it.
    auto* action = new QAction(caption, this);
    action->setVisible(false);
    addAction(action);
    return action;
}

void StatePopup::Rebuild(int count)
{
    // Deleting an action also takes it off the menu; the buttons that still point at the deleted
    // actions are replaced by the Relayout at the end.
    for (QAction* action : entries_)
        delete action;
    entries_.clear();
    for (int i = 1; i <= count; ++i)
        entries_.append(AddEntry(QString::number(i)));
    Relayout();
}

void StatePopup::Adjust(int count)
{
    while (entries_.size() < count)
        entries_.append(AddEntry(QString::number(entries_.size() + 1)));
    // On a negative count the isEmpty test ends the loop; a count of 0 empties the list.
    while (entries_.size() > count && !entries_.isEmpty())
        delete entries_.takeLast();
    Relayout();
}

QStringList StatePopup::Captions() const
{
    QStringList captions;
    for (QAction* action : entries_)
        captions << action->text();
    if (extra_)
        captions << extra_->text();
    return captions;
}

void StatePopup::AddExtra(const QString& caption)
{
    // Only one extra entry exists at a time: a second AddExtra replaces the first.
    RemoveExtra();
    extra_ = AddEntry(caption);
    Relayout();
}

void StatePopup::RemoveExtra()
{
    if (!extra_)
        return;
    delete extra_;
    extra_ = nullptr;
    Relayout();
}

QPoint StatePopup::CellOf(const QString& caption) const
{
    QList<QAction*> all = entries_;
    if (extra_)
        all << extra_;
    for (int i = 0; i < all.size(); ++i) {
        // A column fills before the next one starts. With 20 entries per column, index 24 (caption
        // "25") is column 1, row 4, the same cell Relayout gives its button.
        if (all[i]->text() == caption)
            return QPoint(i / kEntriesPerColumn, i % kEntriesPerColumn);
    }
    return QPoint(-1, -1);
}

void StatePopup::Relayout()
{
    for (QToolButton* button : buttons_)
        delete button;
    buttons_.clear();
    QList<QAction*> all = entries_;
    if (extra_)
        all << extra_;
    for (int i = 0; i < all.size(); ++i) {
        QAction* action = all[i];
        auto* button = new QToolButton(gridWidget_);
        button->setText(action->text());
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(action == extra_ ? 56 : 36);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The choice goes both into chosen_ and into the chosenAction property before the menu
        // closes.
        connect(button, &QToolButton::clicked, this, [this, action] {
            chosen_ = action;
            setProperty("chosenAction", QVariant::fromValue(static_cast<QObject*>(action)));
            close();
        });
        grid_->addWidget(button, i % kEntriesPerColumn, i / kEntriesPerColumn);
        buttons_.append(button);
    }
    gridWidget_->adjustSize();
    // The menu caches its size; let it measure the grid again.
    removeAction(gridAction_);
    // Reinserted before the first remaining action, so the grid stays the menu's first item, above
    // the hidden entries.
    insertAction(actions().isEmpty() ? nullptr : actions().first(), gridAction_);
}

}  // namespace kov
