#pragma once
// The cell editor of the state editor's grids: a plain line edit that the main window watches for
// keys, and that can be read back while it is still open (a command may run mid-edit).

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;

namespace kov {

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // keyWatcher receives the editor's events first (the window's key rules).
    GridDelegate(QObject* keyWatcher, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The open editor of a cell of `view`, if any, and its cell.
    QLineEdit* OpenEditor(const QAbstractItemView* view) const;
    QModelIndex EditedIndex() const { return editedIndex_; }

private:
    QObject* keyWatcher_;
    mutable QPointer<QLineEdit> editor_;
    mutable QPersistentModelIndex editedIndex_;
};

}  // namespace kov
