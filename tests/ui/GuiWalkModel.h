#pragma once
// The reference of the GUI walk: the open test as the user's steps should leave it, computed
// through the core alone (the state list edits the command line's "states" uses, the value rules
// and the state's setters), with the editor's placement of the three Standard panels. Every edit
// names the state it belongs to: the state whose panel (or Extended page) the user typed in.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/RTA_Test.h"
#include "model/ValueRules.h"

namespace kov::walk {

class WalkModel {
public:
    explicit WalkModel(const RTA_Test& test) : test_(test) {}

    const RTA_Test& Test() const { return test_; }
    RTA_Test& Test() { return test_; }
    int Count() const { return test_.StateCount(); }
    int First() const { return first_; }
    int Panel() const { return panel_; }
    int Current() const { return first_ + panel_ - 1; }
    // The state Standard panel p (1..3) shows; 0 when the panel is hidden.
    int StateOfPanel(int p) const { return first_ + p - 1 <= Count() ? first_ + p - 1 : 0; }

    // ---- Where the panels stand ----
    void SelectPanel(int p) { panel_ = p; }
    // The panel placement that reaches state n with the least scrolling.
    void GoTo(int n)
    {
        if (n < 1 || n > Count())
            return;
        int c = first_, b = panel_;
        while (c + b - 1 != n) {
            if (c + b - 1 < n) {
                if (b == 3)
                    ++c;
                else
                    ++b;
            } else if (b == 1) {
                --c;
            } else {
                --b;
            }
        }
        first_ = c;
        panel_ = b;
    }
    void Next()
    {
        if (Current() < Count())
            GoTo(Current() + 1);
    }
    void Previous()
    {
        if (Current() > 1)
            GoTo(Current() - 1);
    }

    // ---- State list (false when the command does nothing) ----
    bool Insert()
    {
        if (Count() >= kMaxStates)
            return false;
        return test_.EditStateList(StateListInsert, 1, Current()) == 0;
    }
    bool Append()
    {
        if (Count() >= kMaxStates)
            return false;
        if (test_.EditStateList(StateListAppend, 1, Count() + 1) != 0)
            return false;
        GoTo(Count());
        return true;
    }
    bool Delete()
    {
        const int before = Count();
        if (before <= 1 || test_.EditStateList(StateListDelete, Current(), 0) != 0)
            return false;
        if (before <= 3) {
            if (panel_ != 1)
                --panel_;
        } else if (first_ > 1) {
            --first_;
        }
        return true;
    }
    bool Move(int target)
    {
        if (Count() <= 1 || target < 1 || target > Count())
            return false;
        if (test_.EditStateList(StateListMove, Current(), target) != 0)
            return false;
        GoTo(target);
        return true;
    }
    // target: 1..count, or count + 1 for "To End".
    bool Copy(int target)
    {
        if (Count() >= kMaxStates || target < 1 || target > Count() + 1)
            return false;
        if (test_.EditStateList(StateListCopy, Current(), target) != 0)
            return false;
        GoTo(target);
        return true;
    }

    // ---- Values, each into the state it names; 0 or the refusal's catalogue identifier ----
    Status SetName(int n, const std::string& text)
    {
        test_.State(n)->SetName(text);
        return 0;
    }
    Status SetTime(int n, const std::string& text)
    {
        RTA_State* state = test_.State(n);
        RunTime runTime;
        const Status status = ParseRunTime(text, state->MaxTime().Unit, runTime);
        if (status == 0)
            state->SetMaxTime(runTime);
        return status;
    }
    Status SetUnit(int n, const std::string& unit)
    {
        RTA_State* state = test_.State(n);
        RunTime runTime;
        const Status status = ParseRunTime(state->MaxTimeText(), unit, runTime);
        if (status == 0)
            state->SetMaxTime(runTime);
        return status;
    }
    // The Standard frequency box: the initial frequency; a final one too far away follows it.
    Status SetStandardFrequency(int n, const std::string& text)
    {
        RTA_State* state = test_.State(n);
        Status status = state->SetFrequencies(text, state->FinalFrequencyText());
        if (status == msg::Err13)
            status = state->SetFrequencies(text, text);
        return status;
    }
    // The Extended page's pair; from the initial box a final one too far away follows it.
    Status SetFrequencies(int n, const std::string& initial, const std::string& final, bool fromInitial)
    {
        RTA_State* state = test_.State(n);
        Status status = state->SetFrequencies(initial, final);
        if (fromInitial && status == msg::Err13)
            status = state->SetFrequencies(initial, initial);
        return status;
    }
    // A channel row; a refused row leaves the state as it was.
    Status SetChannel(int n, int channel, const std::string& magnitude, const std::string& ramp,
                      const std::string& phase)
    {
        RTA_State copy = *test_.State(n);
        const Status status =
            copy.ParseChannel(std::to_string(channel), magnitude, ramp, phase, test_.Configuration());
        if (status == 0)
            test_.State(n)->Assign(copy);
        return status;
    }
    void ToggleOutput(int n, int output)
    {
        RTA_State* state = test_.State(n);
        state->SetOutput(output, state->Output(output) == 1 ? 0 : 1);
    }

    // ---- Results of a run (what the KTU reported is not under test: taken as the window got it) ----
    void TakeResults(const RTA_Test& from)
    {
        for (int n = 1; n <= Count() && n <= from.StateCount(); ++n)
            test_.State(n)->SetResult(from.State(n)->Result());
    }
    // The state the result viewer's arrow leads to from the current state; 0 when it is disabled.
    int ViewerTarget(bool next) const
    {
        const RTA_Result* result = test_.State(Current())->Result();
        if (!result)
            return 0;
        return next ? result->NextState : result->PreviousState;
    }

    // ---- Undo history: snapshots of the test and where the panels stood ----
    struct Snapshot {
        RTA_Test test;
        int first = 1, panel = 1;
        std::string what;
    };
    void Record(const std::string& what)
    {
        undo_.push_back({before_ ? before_->test : test_, before_ ? before_->first : first_,
                         before_ ? before_->panel : panel_, what});
        redo_.clear();
    }
    // Call before a change that may be recorded; Changed() then records it when the test's text changed.
    void Begin() { before_ = Snapshot{test_, first_, panel_, {}}; beforeText_ = test_.CurrentLayoutText(); }
    bool Changed(const std::string& what)
    {
        const bool changed = before_ && test_.CurrentLayoutText() != beforeText_;
        if (changed)
            Record(what);
        before_.reset();
        return changed;
    }
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    const std::string& UndoText() const { return undo_.back().what; }
    const std::string& RedoText() const { return redo_.back().what; }
    void ClearHistory()
    {
        undo_.clear();
        redo_.clear();
    }
    // Undo puts back the test's content; results stay with the states that hold them.
    void Undo()
    {
        redo_.push_back({test_, first_, panel_, undo_.back().what});
        Restore(undo_.back());
        undo_.pop_back();
    }
    void Redo()
    {
        undo_.push_back({test_, first_, panel_, redo_.back().what});
        Restore(redo_.back());
        redo_.pop_back();
    }

private:
    void Restore(const Snapshot& snapshot)
    {
        test_ = snapshot.test;
        if (Current() > Count())
            GoTo(Count());
        if (first_ > Count())
            first_ = Count(), panel_ = 1;
    }

    RTA_Test test_;
    int first_ = 1;
    int panel_ = 1;
    std::vector<Snapshot> undo_, redo_;
    std::optional<Snapshot> before_;
    std::string beforeText_;
};

}  // namespace kov::walk
