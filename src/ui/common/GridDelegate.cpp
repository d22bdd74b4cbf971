/*
 * Makes each grid cell's frameless line edit, runs the form's set-up on it and puts the key
 * watcher's filter on it. It remembers the editor and its cell until the view destroys it, so a
 * command can read or close the editor mid-edit.
 */
#include "ui/common/GridDelegate.h"

#include <QAbstractItemView>
#include <QLineEdit>

namespace kov {

GridDelegate::GridDelegate(QObject* keyWatcher, QObject* parent, EditorSetup setup)
    : QStyledItemDelegate(parent), keyWatcher_(keyWatcher), setup_(std::move(setup))
{
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (setup_)
        setup_(*editor, index);
    // Installed after the set-up, so this filter sees events before any filter the set-up added,
    // because Qt calls the latest filter first.
    editor->installEventFilter(keyWatcher_);
    editor_ = editor;
    editedIndex_ = index;
    return editor;
}

void GridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Only the remembered editor clears the record, so destroying an older editor after a newer
    // one opened keeps the newer one.
    if (editor == editor_) {
        editor_.clear();
        editedIndex_ = QPersistentModelIndex();
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

QLineEdit* GridDelegate::OpenEditor() const
{
    return editor_;
}

QLineEdit* GridDelegate::OpenEditor(const QAbstractItemView* view) const
{
    // A view puts its editors on its viewport, so another parent means another view's editor.
    if (!editor_ || !view || editor_->parentWidget() != view->viewport())
        return nullptr;
    return editor_;
}

void GridDelegate::CloseOpenEditor(bool keepText)
{
    QLineEdit* editor = editor_;
    if (!editor)
        return;
    // commitData has the view store the text in the model before closeEditor removes the editor;
    // NoHint moves to no other cell.
    if (keepText)
        emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace kov
