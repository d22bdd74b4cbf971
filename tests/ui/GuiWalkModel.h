#pragma once
// The reference of the GUI walk: the open test as the user's steps should leave it, computed
// through the core alone (the state list edits the command line's "states" uses, the value rules
// and the state's setters), with the editor's placement of the three Standard panels. Every edit
// names the state it belongs to: the state whose panel (or Extended page) the user typed in.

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

    // ---- State list (false when the command does nothing); each accepted one is undoable ----
    bool Insert()
    {
        if (Count() >= kMaxStates)
            return false;
        return List(StateListInsert, 1, Current());
    }
    bool Append()
    {
        if (Count() >= kMaxStates || !List(StateListAppend, 1, Count() + 1))
            return false;
        GoTo(Count());
        return true;
    }
    bool Delete()
    {
        const int before = Count();
        if (before <= 1 || !List(StateListDelete, Current(), 0))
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
        if (Count() <= 1 || target < 1 || target > Count() || !List(StateListMove, Current(), target))
            return false;
        GoTo(target);
        return true;
    }
    // target: 1..count, or count + 1 for "To End".
    bool Copy(int target)
    {
        if (Count() >= kMaxStates || target < 1 || target > Count() + 1 || !List(StateListCopy, Current(), target))
            return false;
        GoTo(target);
        return true;
    }

    // ---- Values, each into the state it names; 0 or the refusal's catalogue identifier. A value
    // that the state's setters mark as a change is undoable. ----
    Status SetName(int n, const std::string& text)
    {
        return Edit(n, [&](RTA_State& state) {
            state.SetName(text);
            return Status{0};
        });
    }
    Status SetTime(int n, const std::string& text)
    {
        return Edit(n, [&](RTA_State& state) {
            RunTime runTime;
            const Status status = ParseRunTime(text, state.MaxTime().Unit, runTime);
            if (status == 0)
                state.SetMaxTime(runTime);
            return status;
        });
    }
    Status SetUnit(int n, const std::string& unit)
    {
        return Edit(n, [&](RTA_State& state) {
            RunTime runTime;
            const Status status = ParseRunTime(state.MaxTimeText(), unit, runTime);
            if (status == 0)
                state.SetMaxTime(runTime);
            return status;
        });
    }
    // The Standard frequency box: the initial frequency; a final one too far away follows it.
    Status SetStandardFrequency(int n, const std::string& text)
    {
        return Edit(n, [&](RTA_State& state) {
            Status status = state.SetFrequencies(text, state.FinalFrequencyText());
            if (status == msg::Err13)
                status = state.SetFrequencies(text, text);
            return status;
        });
    }
    // The Extended page's pair; from the initial box a final one too far away follows it.
    Status SetFrequencies(int n, const std::string& initial, const std::string& final, bool fromInitial)
    {
        return Edit(n, [&](RTA_State& state) {
            Status status = state.SetFrequencies(initial, final);
            if (fromInitial && status == msg::Err13)
                status = state.SetFrequencies(initial, initial);
            return status;
        });
    }
    // A channel row; a refused row leaves the state as it was.
    Status SetChannel(int n, int channel, const std::string& magnitude, const std::string& ramp,
                      const std::string& phase)
    {
        return Edit(n, [&](RTA_State& state) {
            return state.ParseChannel(std::to_string(channel), magnitude, ramp, phase, test_.Configuration());
        });
    }
    void ToggleOutput(int n, int output)
    {
        Edit(n, [&](RTA_State& state) {
            state.SetOutput(output, state.Output(output) == 1 ? 0 : 1);
            return Status{0};
        });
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

    // ---- Undo history: the test before each undoable edit ----
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // A run's results (and a test opened) start a new history.
    void ClearHistory()
    {
        undo_.clear();
        redo_.clear();
    }
    void Undo()
    {
        redo_.push_back(test_);
        Restore(undo_.back());
        undo_.pop_back();
    }
    void Redo()
    {
        undo_.push_back(test_);
        Restore(redo_.back());
        redo_.pop_back();
    }
    // Where the editor goes after Undo and Redo is its own choice: the walk takes it from the window.
    void Place(int first, int panel)
    {
        first_ = first;
        panel_ = panel;
    }

private:
    // A change of state n made on a copy; kept (and undoable) when accepted and really a change.
    template <typename Change>
    Status Edit(int n, Change change)
    {
        RTA_State after = *test_.State(n);
        after.ClearModified();
        const Status status = change(after);
        if (status != 0 || !after.IsModified())
            return status;
        undo_.push_back(test_);
        redo_.clear();
        test_.State(n)->Assign(after);
        return 0;
    }
    bool List(int operation, int from, int to)
    {
        RTA_Test after = test_;
        if (after.EditStateList(operation, from, to) != 0)
            return false;
        undo_.push_back(test_);
        redo_.clear();
        test_ = std::move(after);
        return true;
    }
    // The test's contents as they were; the results stay those of the last run.
    void Restore(const RTA_Test& snapshot)
    {
        test_ = snapshot;
    }

    RTA_Test test_;
    int first_ = 1;
    int panel_ = 1;
    std::vector<RTA_Test> undo_, redo_;
};

}  // namespace kov::walk
