#pragma once
// The cell editor of every grid: a plain line edit that the form watches for keys (the form's key
// rules run before the editor sees a key), and that can be read back while it is still open (a
// command may run mid-edit). A form that limits what a cell takes (its length, the characters
// allowed) says so in an editor set-up.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QLineEdit;

namespace kov {

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Called for every new editor with the cell it edits.
    using EditorSetup = std::function<void(QLineEdit& editor, const QModelIndex& index)>;

    // keyWatcher receives the editor's events first.
    GridDelegate(QObject* keyWatcher, QObject* parent, EditorSetup setup = {});

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The open editor, if any, and its cell.
    QLineEdit* OpenEditor() const;
    // The open editor if it edits a cell of `view`.
    QLineEdit* OpenEditor(const QAbstractItemView* view) const;
    QModelIndex EditedIndex() const { return editedIndex_; }

    // Closes the open editor; with keepText its text is stored in the cell first.
    void CloseOpenEditor(bool keepText);

private:
    QObject* keyWatcher_;
    EditorSetup setup_;
    mutable QPointer<QLineEdit> editor_;
    mutable QPersistentModelIndex editedIndex_;
};

}  // namespace kov
