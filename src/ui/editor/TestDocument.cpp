/*
 * Holds the open test together with a list of state identities, the current state number and an
 * undo stack whose commands call back into RestoreState, RestoreContents and ApplyStateList to
 * change the test. Every change ends in CheckModified, which works out the modified mark from the
 * test's own flag and whether the stack is at its clean index. The mark is announced only when it
 * changes. The forgetting_ flag is set around each clear or setClean the document makes itself, so
 * that the stack's cleanChanged handler does not clear the test's flag then.
 */
#include "ui/editor/TestDocument.h"

#include <algorithm>
#include <optional>

#include "model/RTA_Test.h"
#include "ui/common/QtText.h"
#include "ui/editor/EditCommands.h"

namespace kov {

TestDocument::TestDocument(QObject* parent) : QObject(parent)
{
    // indexChanged fires after every push, undo and redo, so the modified mark and history signals
    // are recomputed after each command.
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        CheckModified();
        emit HistoryChanged();
    });
    // Back at the saved point: the test is as its file holds it.
    connect(&undoStack_, &QUndoStack::cleanChanged, this, [this](bool clean) {
        // Outside forgetting_, reaching clean means an undo or redo returned to the saved point,
        // so the test's own flag is cleared too.
        if (clean && !forgetting_ && test_)
            test_->ClearModified();
        CheckModified();
        emit HistoryChanged();
    });
    connect(&undoStack_, &QUndoStack::canUndoChanged, this, &TestDocument::HistoryChanged);
    connect(&undoStack_, &QUndoStack::canRedoChanged, this, &TestDocument::HistoryChanged);
    connect(&undoStack_, &QUndoStack::undoTextChanged, this, &TestDocument::HistoryChanged);
    connect(&undoStack_, &QUndoStack::redoTextChanged, this, &TestDocument::HistoryChanged);
}

TestDocument::~TestDocument()
{
    // The commands refer to this document; they go before it does, without telling anyone.
    forgetting_ = true;
    // With signals blocked, clearing the commands emits no HistoryChanged or ModifiedChanged from
    // a document being destroyed.
    undoStack_.blockSignals(true);
    undoStack_.clear();
}

QString TestDocument::FilePath() const
{
    return test_ ? PathToQt(test_->FileName()) : QString();
}

RTA_State* TestDocument::CurrentState() const
{
    return test_ ? test_->State(currentState_) : nullptr;
}

void TestDocument::NewIds()
{
    // Every state gets a fresh identity, so identities held from before no longer resolve. For
    // example, with 3 states and nextId_ at 5, ids_ becomes 5,6,7 and nextId_ 8.
    ids_.clear();
    if (test_)
        for (int i = 0; i < test_->StateCount(); ++i)
            ids_.push_back(nextId_++);
}

quint64 TestDocument::StateId(int number) const
{
    // Numbers are 1-based: number 1 reads ids_[0], and 0 or anything past the end gives 0, meaning
    // none.
    return number >= 1 && number <= static_cast<int>(ids_.size()) ? ids_[static_cast<std::size_t>(number - 1)] : 0;
}

int TestDocument::NumberOfState(quint64 id) const
{
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    // nextId_ starts at 1, so 0 is never handed out and never matches; a found entry at index 2
    // gives state 3.
    return id != 0 && found != ids_.end() ? static_cast<int>(found - ids_.begin()) + 1 : 0;
}

int TestDocument::LastEditedState() const
{
    const int number = NumberOfState(lastEdited_);
    // Falls back to the current state when no command has named a state yet or that state was
    // deleted.
    return number > 0 ? number : currentState_;
}

void TestDocument::ReplaceTest(std::unique_ptr<RTA_Test> test)
{
    test_ = std::move(test);
    NewIds();
    currentState_ = 1;
    resultsFromEarlierRun_ = false;
    // Clearing leaves the stack clean; the guard keeps that from clearing the new test's own
    // modified flag.
    forgetting_ = true;
    undoStack_.clear();
    forgetting_ = false;
    emit TestChanged();
    emit FilePathChanged(FilePath());
    CheckModified();
    emit HistoryChanged();
}

void TestDocument::AnnounceTestRewritten()
{
    if (!CurrentState())
        currentState_ = 1;
    // Identities are renewed only when the state count no longer matches; an unchanged count keeps
    // them.
    if (test_ && static_cast<int>(ids_.size()) != test_->StateCount())
        NewIds();
    emit TestChanged();
    CheckModified();
}

void TestDocument::SetCurrentStateNumber(int number)
{
    if (!test_ || number < 1 || number > test_->StateCount() || number == currentState_)
        return;
    currentState_ = number;
    emit CurrentStateChanged(number);
}

void TestDocument::AnnounceStateEdited(int number, StatePart part, int index)
{
    emit StateChanged(number, part, index);
    CheckModified();
}

void TestDocument::AnnounceStateListEdited()
{
    // The current state stays a state of the test; the editor moves to where the command leaves it.
    if (test_ && currentState_ > test_->StateCount())
        currentState_ = test_->StateCount();
    if (test_ && static_cast<int>(ids_.size()) != test_->StateCount())
        NewIds();
    emit StateListChanged();
    CheckModified();
}

void TestDocument::AnnounceResults()
{
    emit ResultsChanged();
}

void TestDocument::SetResultsFromEarlierRun(bool earlier)
{
    if (resultsFromEarlierRun_ == earlier)
        return;
    resultsFromEarlierRun_ = earlier;
    emit ResultsChanged();
}

void TestDocument::AnnounceSaved()
{
    forgetting_ = true;
    undoStack_.setClean();
    forgetting_ = false;
    emit FilePathChanged(FilePath());
    CheckModified();
}

void TestDocument::ClearModified()
{
    if (test_)
        test_->ClearModified();
    forgetting_ = true;
    undoStack_.setClean();
    forgetting_ = false;
    CheckModified();
}

void TestDocument::CheckModified()
{
    // With no test the document is never modified; otherwise either the test's flag or an unsaved
    // stack position counts.
    const bool modified = test_ && (test_->IsModified() || !undoStack_.isClean());
    if (modified == modified_)
        return;
    modified_ = modified;
    emit ModifiedChanged(modified);
}

// ---- Edits as commands ----

Status TestDocument::EditState(int number, StatePart part, int index, const QString& what,
                               const std::function<Status(RTA_State&)>& change)
{
    RTA_State* live = test_ ? test_->State(number) : nullptr;
    if (!live)
        return 0;
    // The change works on a copy whose flag starts cleared, so IsModified afterwards shows only
    // what `change` did, and the live state stays untouched on refusal.
    RTA_State after(*live);
    after.ClearModified();
    if (const Status status = change(after); status != 0)
        return status;
    // Setters mark a state only when a value really changes: nothing changed, nothing to undo.
    if (!after.IsModified())
        return 0;
    // QUndoStack::push runs the command's redo, which applies the edit to the live state.
    undoStack_.push(MakeStateEditCommand(*this, number, *live, after, part, index, what));
    return 0;
}

Status TestDocument::EditStateList(int operation, int from, int to, int currentAfter, const QString& text)
{
    if (!test_)
        return 0;
    // The core refuses what it cannot do; only an edit it accepts goes on the stack.
    RTA_Test probe(*test_);
    if (const Status status = probe.EditStateList(operation, from, to); status != 0)
        return status;
    // The probe is discarded; the real edit happens when push runs the command's redo.
    undoStack_.push(new StateListCommand(*this, operation, from, to, currentAfter, text));
    return 0;
}

void TestDocument::ReplaceContents(const RTA_Test& after, const QString& text, bool configuration)
{
    if (test_)
        undoStack_.push(new TestContentsCommand(*this, after, text,
                                                configuration ? Restored::Configuration : Restored::Contents));
}

void TestDocument::RestoreState(quint64 id, const RTA_State& snapshot, StatePart part, int index)
{
    // Looking the state up by identity lets a command recorded before states were moved reach the
    // same state under its new number.
    const int number = NumberOfState(id);
    RTA_State* live = test_ ? test_->State(number) : nullptr;
    if (!live)
        return;
    // The result belongs to the last run or result file, not to the edit.
    std::optional<RTA_Result> result;
    // The result is copied out before Assign and set back afterwards, so undo and redo never
    // change results.
    if (live->Result())
        result = *live->Result();
    live->Assign(snapshot);
    live->SetResult(result ? &*result : nullptr);
    // Marked modified so the test's flag matches the restored edit; CheckModified then also counts
    // the stack position.
    live->SetModified();
    lastEdited_ = id;
    emit StateChanged(number, part, index);
    CheckModified();
}

void TestDocument::RestoreContents(const RTA_Test& snapshot, const std::vector<quint64>& ids, int current,
                                   Restored what)
{
    if (!test_)
        return;
    // The open test keeps the names it is saved under.
    const std::string fileName = test_->FileName();
    const std::string resultFileName = test_->ResultFileName();
    *test_ = snapshot;
    test_->SetFileName(fileName);
    test_->SetResultFileName(resultFileName);
    test_->SetModified();
    ids_ = ids;
    if (static_cast<int>(ids_.size()) != test_->StateCount())
        NewIds();
    // The current state is kept within the test. For example, 5 with 3 states gives 3, and a test
    // with no states gives 1.
    currentState_ = std::clamp(current, 1, std::max(1, test_->StateCount()));
    lastEdited_ = StateId(currentState_);
    if (what == Restored::Configuration)
        emit TestChanged();
    else
        emit StateListChanged();
    emit ResultsChanged();
    CheckModified();
}

void TestDocument::ApplyStateList(int operation, int from, int to, int current)
{
    if (!test_)
        return;
    // The count from before the edit bounds the move and copy targets below.
    const int count = test_->StateCount();
    if (test_->EditStateList(operation, from, to) != 0)
        return;
    // The identities follow the states as the core moved them.
    switch (operation) {
    case StateListAppend: ids_.push_back(nextId_++); break;
    case StateListDelete: ids_.erase(ids_.begin() + (from - 1)); break;
    case StateListMove: {
        // A target past the end means the last place. For example, with count 4, from 2 and to 9,
        // the target is 4: the id leaves index 1 and is inserted at index 3, last.
        const int target = std::min(to, count);
        const quint64 moved = ids_[static_cast<std::size_t>(from - 1)];
        ids_.erase(ids_.begin() + (from - 1));
        ids_.insert(ids_.begin() + (target - 1), moved);
        break;
    }
    case StateListInsert: ids_.insert(ids_.begin() + (to - 1), nextId_++); break;
    // A copy target is bounded by count+1. For example, with count 3 and to 7, the new id goes in
    // at index 3, after the last state.
    case StateListCopy: ids_.insert(ids_.begin() + (std::min(to, count + 1) - 1), nextId_++); break;
    default: break;
    }
    // If the core's result differs from what the switch mirrored, all identities are renewed
    // instead.
    if (static_cast<int>(ids_.size()) != test_->StateCount())
        NewIds();
    currentState_ = std::clamp(current, 1, std::max(1, test_->StateCount()));
    lastEdited_ = StateId(currentState_);
    emit StateListChanged();
    CheckModified();
}

void TestDocument::ForgetHistory()
{
    // A test that differs from its file stays marked so when its history goes.
    if (test_ && !undoStack_.isClean())
        test_->SetModified();
    forgetting_ = true;
    undoStack_.clear();
    forgetting_ = false;
    CheckModified();
    emit HistoryChanged();
}

void TestDocument::SetHistoryLocked(bool locked)
{
    if (historyLocked_ == locked)
        return;
    historyLocked_ = locked;
    emit HistoryChanged();
}

void TestDocument::Undo()
{
    // A locked history makes CanUndo false, so nothing is undone while a run holds the test.
    if (CanUndo())
        undoStack_.undo();
}

void TestDocument::Redo()
{
    if (CanRedo())
        undoStack_.redo();
}

}  // namespace kov
