#pragma once
// The state-number popup: one entry per state, laid out 20 entries to a column, plus the "To End"
// entry that Copy adds for one use. Every entry is also an action of the menu, so the prompt
// interface (and a test) can choose one by its caption.

#include <QMenu>
#include <QPoint>
#include <QStringList>

class QGridLayout;
class QToolButton;
class QWidgetAction;

namespace kov {

class StatePopup : public QMenu {
    Q_OBJECT
public:
    static constexpr int kEntriesPerColumn = 20;

    explicit StatePopup(QWidget* parent = nullptr);

    // Entries "1" .. count.
    void Rebuild(int count);
    // One entry more or less at the end, following the state count.
    void Adjust(int count);
    int EntryCount() const { return entries_.size(); }
    QStringList Captions() const;

    void AddExtra(const QString& caption);
    void RemoveExtra();

    // Column and row (0-based) of the entry with this caption; (-1, -1) when absent.
    QPoint CellOf(const QString& caption) const;

    // The entry chosen by a click in the grid (QMenu::exec does not see those), reset by Reset().
    QAction* Chosen() const { return chosen_; }
    void ResetChoice() { chosen_ = nullptr; }

private:
    QAction* AddEntry(const QString& caption);
    void Relayout();

    QWidgetAction* gridAction_ = nullptr;
    QWidget* gridWidget_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QList<QAction*> entries_;
    QAction* extra_ = nullptr;
    QList<QToolButton*> buttons_;
    QAction* chosen_ = nullptr;
};

}  // namespace kov
