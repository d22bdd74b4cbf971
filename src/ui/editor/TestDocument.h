#pragma once
// The open test as the windows share it: the test itself, the state the user is on, whether the
// test differs from its file, and whether the results it holds come from an earlier run than the
// last one. Every change the program makes to the open test goes through here or is announced
// here; the views, the result viewer and the status panels redraw on the signals and are never
// told by hand.

#include <QObject>
#include <QString>

#include <memory>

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
    // The last modified mark announced (the test's own flag, or any state's).
    bool IsModified() const { return modified_; }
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

private:
    void CheckModified();

    std::unique_ptr<RTA_Test> test_;
    int currentState_ = 1;
    bool modified_ = false;
    bool resultsFromEarlierRun_ = false;
};

}  // namespace kov
