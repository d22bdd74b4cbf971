#pragma once
// The open test as the windows share it: the test itself, the state the user is on, whether the
// test differs from its file, and whether the results it holds come from an earlier run than the
// last one. Every change the program makes to the open test goes through here or is announced
// here; the views, the result viewer and the status panels redraw on the signals and are never
// told by hand.

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <vector>

#include "model/Messages.h"

namespace kov {

class RTA_Test;
class RTA_State;

// What an edit of a state changed, so that a view rewrites that and leaves alone what the user may
// be typing elsewhere. `All` for a change of the whole state.
enum class StatePart { All, Name, Time, TimeUnit, Frequencies, Channel, Input, Output, NextState };

class TestDocument : public QObject {
    Q_OBJECT
public:
    explicit TestDocument(QObject* parent = nullptr);
    ~TestDocument() override;

    RTA_Test* Test() const { return test_.get(); }
    // The test file's path; empty for a test never saved.
    QString FilePath() const;
    int CurrentStateNumber() const { return currentState_; }
    RTA_State* CurrentState() const;
    // The last modified mark announced: the test differs from its saved point on the edit
    // history, or was changed outside it (the test's own flag, or any state's).
    bool IsModified() const { return modified_; }

    // ---- Edits as commands ----
    // Every edit of the open test is a command on this stack, applied here to the state it names.
    // Undo back to the saved point leaves the test unmodified.
    QUndoStack& UndoStack() { return undoStack_; }
    // Each state of the test has an identity that survives renumbering by the state-list commands:
    // an edit begun in a state finds that state again, or learns that it is gone. 0 for none.
    quint64 StateId(int number) const;
    int NumberOfState(quint64 id) const;  // 0 when the state no longer exists
    // Edits state `number`: `change` runs on a copy of the state; a refusal (its status) changes
    // nothing, an accepted change that alters the state becomes a command "`what` of State n".
    Status EditState(int number, StatePart part, int index, const QString& what,
                     const std::function<Status(RTA_State&)>& change);
    // One state-list command through the core operation (the same as the command line's), as a
    // command "`what` State n". 0 or the core's refusal.
    // `currentAfter`: the state the editor shows afterwards (also after a redo).
    Status EditStateList(int operation, int from, int to, int currentAfter, const QString& text);
    // A change of the whole test made on a copy (relay configuration, expected operations, a
    // result file loaded): `after` replaces the test as a command with the text given. The test's
    // file names stay those of the open test.
    // `configuration`: the relay configuration changed, every view shows the test anew.
    void ReplaceContents(const RTA_Test& after, const QString& text, bool configuration = false);
    // Forgets every edit (a run's results, a test replaced); a modified test stays modified.
    void ForgetHistory();
    // While a download or run holds the test nothing can be undone or redone.
    void SetHistoryLocked(bool locked);
    bool HistoryLocked() const { return historyLocked_; }
    bool CanUndo() const { return !historyLocked_ && undoStack_.canUndo(); }
    bool CanRedo() const { return !historyLocked_ && undoStack_.canRedo(); }
    void Undo();
    void Redo();

    // Used by the commands: put a state or the whole test back as it was at a point of the history.
    void RestoreState(quint64 id, const RTA_State& snapshot, StatePart part, int index);
    enum class Restored { StateList, Contents, Configuration };
    void RestoreContents(const RTA_Test& snapshot, const std::vector<quint64>& ids, int current, Restored what);
    void ApplyStateList(int operation, int from, int to, int current);
    const std::vector<quint64>& StateIds() const { return ids_; }
    // The state the last command applied, undone or redone concerned (the editor goes there).
    int LastEditedState() const;
    bool ResultsFromEarlierRun() const { return resultsFromEarlierRun_; }

    // A new, opened or reconfigured test: the current state goes back to 1, and the results are
    // the test's own. Null closes the test.
    void ReplaceTest(std::unique_ptr<RTA_Test> test);
    // The whole test changed in place (a new relay configuration): everything is shown again.
    void AnnounceTestRewritten();
    // Ignored for a number outside the test.
    void SetCurrentStateNumber(int number);
    // State `number` was edited through its setters: `part` (with `index`, the channel, input,
    // output or next-state entry it concerns).
    void AnnounceStateEdited(int number, StatePart part = StatePart::All, int index = 0);
    // States were inserted, appended, deleted, moved or copied.
    void AnnounceStateListEdited();
    // Results were loaded or parsed into the test, or the expected operations that judge them
    // changed.
    void AnnounceResults();
    // The last run was stopped or failed and left the earlier results in place (or not).
    void SetResultsFromEarlierRun(bool earlier);
    // The test was written to a file (its name may have changed; saving clears its modified flags).
    void AnnounceSaved();
    // Loading and starting a test leave it unmodified.
    void ClearModified();

signals:
    // The test was replaced or rewritten as a whole (also to none, when the window closes).
    void TestChanged();
    void StateChanged(int number, kov::StatePart part, int index);
    void CurrentStateChanged(int number);
    void StateListChanged();
    void ModifiedChanged(bool modified);
    void ResultsChanged();
    // The file name the test is known by.
    void FilePathChanged(const QString& path);
    // Undo or Redo became possible or impossible, or their texts changed.
    void HistoryChanged();

private:
    void CheckModified();
    void NewIds();

    std::unique_ptr<RTA_Test> test_;
    QUndoStack undoStack_;
    std::vector<quint64> ids_;
    quint64 nextId_ = 1;
    bool historyLocked_ = false;
    // The stack is being cleared: its becoming clean says nothing about the test.
    bool forgetting_ = false;
    quint64 lastEdited_ = 0;
    int currentState_ = 1;
    bool modified_ = false;
    bool resultsFromEarlierRun_ = false;
};

}  // namespace kov
