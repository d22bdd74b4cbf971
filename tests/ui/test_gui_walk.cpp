// A seeded random walk of real input events on the shown main window: clicks on state headers,
// controls and grid cells, typing into memos, time, frequency and grid cells, Tab/Enter/Escape,
// the Edit commands from the menu, the tool bar and their keys with their dialogs answered, Undo
// and Redo, page switches, a run on the virtual KTU and the result viewer's arrows, Save. After every step the
// open test must equal the reference (GuiWalkModel.h), which applies the same steps through the
// core to the state each edit was typed in; after Save the file's bytes must equal the reference's.
//
// A failure prints the seed and every step that led to it. Environment:
//   KOV_WALK_SEED=N    walk only seed N (else the seeds below)
//   KOV_WALK_STEPS=N   steps per seed (else 250, 120 under the sanitizers; tests/ui/gui_walk_long.sh
//                      walks longer)
//   KOV_WALK_TRACE=1   print every step as it is taken

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <random>
#include <sstream>

#include "GuiWalkModel.h"
#include "RunTestSupport.h"
#include "model/RTA_State.h"
#include "ui/result/TResultFRM.h"

namespace kov::walk {
namespace {

using test::RunBench;
using test::WaitUntil;

// An unset or empty variable gives the fallback. atoi turns text that is not a number into 0, so
// KOV_WALK_SEED=abc walks seed 0.
int EnvironmentNumber(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    return std::atoi(value);
}

// ---- The dialogs of a step, answered through their own widgets ----

// Every message box and popup that opens while a step runs is answered here from a queue of
// expected dialogs; anything else is recorded as unexpected and closed.
class DialogAnswerer : public QObject {
public:
    // An answer the walk expects from the next dialog, kept in the order the dialogs must open.
    struct Expected {
        bool popup = false;  // the state-number popup (else a message box)
        QString text;        // the message box's text (line feeds for CR LF)
        QString choice;      // popup caption, empty to dismiss; or the box's button: "OK", "Cancel"
    };

    // The timer keeps firing inside the nested event loop of a modal box or popup, so Poll can
    // answer a dialog while the step that opened it is still blocked in its call.
    DialogAnswerer()
    {
        timer_.setInterval(2);
        connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::Poll);
        timer_.start();
    }

    // Answers are used first in, first out; a dialog that does not match the front of the queue is
    // a problem, not a search through the queue.
    void Expect(Expected expected) { queue_.push_back(std::move(expected)); }
    // While set, any box is answered with OK and only noted (a run may report what the KTU did).
    void SetTolerant(bool tolerant) { tolerant_ = tolerant; }
    // The texts of boxes answered while tolerant, in the order they opened; taking them empties
    // the list.
    QStringList TakeNotes()
    {
        QStringList notes = notes_;
        notes_.clear();
        return notes;
    }
    // What went otherwise than expected since the last call; clears it.
    QStringList TakeProblems()
    {
        // Each expectation still queued is a dialog that never opened. The queue is emptied so
        // that the next step starts with none.
        for (const Expected& left : queue_)
            problems_ << (left.popup ? QStringLiteral("the state popup did not open")
                                     : QStringLiteral("no box said \"%1\"").arg(left.text));
        queue_.clear();
        QStringList problems = problems_;
        problems_.clear();
        return problems;
    }

private:
    // Popups are checked before modal windows; any modal window that is not a message box is
    // closed and reported.
    void Poll()
    {
        // The clicks and keys sent below run events, and this timer can fire during them. busy_
        // keeps Poll from answering the same dialog a second time from inside that nested
        // handling.
        if (busy_)
            return;
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* modal = QApplication::activeModalWidget();
        if (!popup && !modal)
            return;
        busy_ = true;
        if (popup)
            AnswerPopup(popup);
        else if (auto* box = qobject_cast<QMessageBox*>(modal))
            AnswerBox(box);
        else {
            problems_ << QStringLiteral("unexpected window \"%1\"").arg(modal->windowTitle());
            modal->close();
        }
        busy_ = false;
    }
    // Only the popup named PopupMenu1 answers a queued popup expectation. A menu-bar menu is left
    // open for MenuClick to use, and any other popup is reported and escaped.
    void AnswerPopup(QWidget* popup)
    {
        if (popup->objectName() != QLatin1String("PopupMenu1") || queue_.empty() || !queue_.front().popup) {
            // A menu of the menu bar opened by the step itself is left to the step.
            if (qobject_cast<QMenu*>(popup) && popup->objectName() != QLatin1String("PopupMenu1"))
                return;
            problems_ << QStringLiteral("unexpected popup %1 \"%2\"")
                             .arg(QString::fromLatin1(popup->metaObject()->className()), popup->objectName());
            QTest::keyClick(popup, Qt::Key_Escape);
            return;
        }
        // An empty choice dismisses the popup with Escape, as a user would.
        const Expected expected = queue_.front();
        queue_.pop_front();
        if (expected.choice.isEmpty()) {
            QTest::keyClick(popup, Qt::Key_Escape);
            return;
        }
        // The entry is found by the caption of a visible tool button, such as "3" or "To End".
        for (QToolButton* button : popup->findChildren<QToolButton*>()) {
            if (button->text() == expected.choice && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        problems_ << QStringLiteral("no entry \"%1\" in the state popup").arg(expected.choice);
        QTest::keyClick(popup, Qt::Key_Escape);
    }
    // A box answers the front of the queue only when its text matches exactly. Otherwise it is
    // reported and closed with OK, or with Cancel if it has no OK, or rejected if it has neither.
    void AnswerBox(QMessageBox* box)
    {
        // While tolerant, a box that no queued message expectation waits for is noted rather than
        // reported, so a run's reports do not fail the step.
        if (tolerant_ && (queue_.empty() || queue_.front().popup)) {
            notes_ << box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                box->reject();
            return;
        }
        if (queue_.empty() || queue_.front().popup || box->text() != queue_.front().text) {
            problems_ << QStringLiteral("unexpected box \"%1\"").arg(box->text());
            QAbstractButton* button = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)
                                                                   : box->button(QMessageBox::Cancel);
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            else
                box->reject();
            return;
        }
        const Expected expected = queue_.front();
        queue_.pop_front();
        // Any choice other than "Cancel" means the OK button.
        QAbstractButton* button =
            box->button(expected.choice == QLatin1String("Cancel") ? QMessageBox::Cancel : QMessageBox::Ok);
        if (!button) {
            problems_ << QStringLiteral("box \"%1\" has no %2 button").arg(box->text(), expected.choice);
            box->reject();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTimer timer_;
    // Filled by the steps through Expect and drained by Poll and TakeProblems.
    std::deque<Expected> queue_;
    QStringList problems_;
    QStringList notes_;
    bool busy_ = false;
    // Set only for the duration of a run on the KTU.
    bool tolerant_ = false;
};

// ---- What has the focus, as the walk sees it ----

enum class Kind { None, Memo, Time, Unit, Frequency, InitialFrequency, FinalFrequency, Analog, Toggle, Other };

// A control that can have the focus, as FocusedPlace and Controls classify it; a grid also carries
// its current cell.
struct Place {
    Kind kind = Kind::None;
    int panel = 0;   // 1..3 Standard, 0 Extended
    int output = 0;  // toggles: 1..10
    QWidget* control = nullptr;
    int row = -1;  // analog grids: the cursor's cell (a row is committed when the cursor leaves its cell)
    int column = -1;
    // Equality ignores kind, panel and output, so the same control counts as the same place. For a
    // grid, a different cell counts as a new place.
    bool operator==(const Place& o) const { return control == o.control && row == o.row && column == o.column; }
};

// Typed text not yet committed, and the state it belongs to.
struct Pending {
    // Pending holds what the window shows in the focused control but has not yet been committed to
    // the reference model.
    Place at;
    int state = 0;
    bool dirty = false;
    std::string text;  // memo and edits: the text as the user left it
    // Analog row: channel, the MAG, PHASE and ramp cells as shown, and the cell being typed into.
    int channel = 0;
    // Indexed by grid column: 1 is the magnitude, 2 the phase and 3 the ramp; entry 0 is not used.
    std::array<std::string, 4> cells{};
    // -1 while no cell editor holds typed text. FlushCell moves editText into cells at this
    // column.
    int editColumn = -1;
    std::string editText;
};

// Names used in the step log and the trace; None and Other share "control".
const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Memo: return "description";
    case Kind::Time: return "Time box";
    case Kind::Unit: return "time unit box";
    case Kind::Frequency: return "frequency box";
    case Kind::InitialFrequency: return "Initial Frequency box";
    case Kind::FinalFrequency: return "Final Frequency box";
    case Kind::Analog: return "analog grid";
    case Kind::Toggle: return "output toggle";
    default: return "control";
    }
}

// Drives the shown window with real input events and applies each step to the WalkModel reference
// as the window is expected to handle it. After each step Judge compares the two through Compare.
class GuiWalk {
public:
    // The generator is seeded with the seed, so a seed repeats its random choices. Forced choices
    // take values from a script instead of the generator.
    GuiWalk(RunBench& bench, unsigned seed, int steps, const QString& path)
        : bench_(bench), main_(*bench.main), seed_(seed), steps_(steps), path_(path), rng_(seed),
          model_(*bench.main->Test())
    {
    }

    // Runs the walk; empty when every step matched, else the report.
    std::string Run()
    {
        // Observe first makes the focused control the pending edit, so the first step types into
        // the right state.
        Observe();
        if (std::string problem = Compare(); !problem.empty())
            return Report("before the first step: " + problem);
        // The earliest step for the single run on the KTU: with 250 steps, a step from 3 to 62;
        // short walks still allow up to step 4.
        runAt_ = Uniform(3, std::max(4, steps_ / 4));
        for (step_ = 1; step_ <= steps_; ++step_) {
            if (std::string problem = Judge(Step()); !problem.empty())
                return Report(problem);
        }
        return {};
    }

    // The same for steps a script names (each a step function below).
    using ScriptStep = std::function<std::string(GuiWalk&)>;
    // steps_ and runAt_ play no part here. Each script entry calls one step function directly, so
    // a script runs on the KTU only through Download.
    std::string RunScript(const std::vector<ScriptStep>& script)
    {
        scripted_ = true;
        Observe();
        if (std::string problem = Compare(); !problem.empty())
            return Report("before the first step: " + problem);
        for (step_ = 1; step_ <= static_cast<int>(script.size()); ++step_) {
            if (std::string problem = Judge(script[step_ - 1](*this)); !problem.empty())
                return Report(problem);
        }
        return {};
    }

    // ---- Steps a script names: the random steps with their choices given ----
    std::string Header(int panel)
    {
        // The forced value becomes ClickHeader's panel choice. On the Extended page ClickHeader
        // does nothing and returns empty text.
        Force({panel});
        return ClickHeader();
    }
    std::string ClickOn(Kind kind, int panel)
    {
        // The index of the first matching place is forced. ClickControl builds the same list in
        // the same order, so it picks that control.
        const std::vector<Place> places = Controls();
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (places[i].kind == kind && places[i].panel == panel) {
                Force({static_cast<int>(i)});
                return ClickControl();
            }
        }
        return "(no such control)";
    }
    // The cell of an analog grid (panel 0: Extended) in the n-th row that can be typed into.
    std::string ClickCell(int panel, int rowIndex, int column)
    {
        // Forced values: the grid's place, then the index into the rows that hold a phasor
        // channel, then the column (clamped to 1 or 2).
        const std::vector<Place> places = Controls();
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (places[i].kind == Kind::Analog && places[i].panel == panel) {
                Force({static_cast<int>(i), rowIndex, column});
                return ClickControl();
            }
        }
        return "(no such grid)";
    }
    std::string TypeText(const std::string& text)
    {
        // Only the memo, time, frequency and analog cases take given_; after a step of another
        // kind it waits for the next typing step.
        given_ = text;  // replaces the control's text
        return TypeIntoFocus();
    }
    std::string InsertFromMenu()
    {
        // The forced 1 chooses Insert in EditStateList, and the next 1 chooses the menu in
        // Trigger.
        Force({1, 1});
        return EditStateList();
    }
    std::string AppendFromMenu()
    {
        // The forced 2 chooses Append, and the 1 chooses the menu.
        Force({2, 1});
        return EditStateList();
    }
    std::string UndoFromMenu()
    {
        // The forced 1 makes Chance(65) true, so this is an Undo, and the next 1 picks the menu.
        // Nothing happens when there is nothing to undo.
        Force({1, 1});
        return UndoRedo();
    }
    std::string PageSwitch()
    {
        return SwitchPage();
    }
    std::string DeleteFromMenu()
    {
        // The choices are Delete, then 1 for Chance(85), which answers OK, then the menu. A test
        // with one state does nothing.
        Force({3, 1, 1});
        return EditStateList();
    }
    std::string CtrlS()
    {
        // The forced 1 makes Save use Ctrl+S rather than the File menu.
        Force({1});
        return Save();
    }
    std::string Download()
    {
        return RunOnKtu();
    }
    std::string ViewResultFromMenu()
    {
        // Without an open viewer, the forced 1 opens it through the menu. With a viewer open, the
        // same 1 makes Chance(50) true, so it clicks Next.
        Force({1});
        return ViewerArrow();
    }
    std::string ViewerNext()
    {
        Force({1});
        return ViewerArrow();
    }

    // Counts the failing step as well, since Judge logs a step before checking it.
    int Steps() const { return static_cast<int>(log_.size()); }
    bool RanOnKtu() const { return ran_; }

private:
    // ---- Random choices (a script's choices come first) ----
    void Force(std::initializer_list<int> choices) { forced_.assign(choices); }
    // A forced value does not advance the generator. It is clamped into range, so 5 on Uniform(1,
    // 2) gives 2.
    int Uniform(int low, int high)
    {
        if (!forced_.empty()) {
            const int value = forced_.front();
            forced_.pop_front();
            return std::clamp(value, low, high);
        }
        return std::uniform_int_distribution<int>(low, high)(rng_);
    }
    // What the last step did; empty when every check passed, else what went wrong.
    std::string Judge(const std::string& done)
    {
        log_.push_back("step " + std::to_string(step_) + ": " + done);
        if (trace_) {
            std::printf("%s\n", log_.back().c_str());
            std::printf("    pending: %s of state %d%s \"%s\" row %d cells %s|%s|%s editor %d \"%s\"\n",
                        KindName(pending_.at.kind), pending_.state, pending_.dirty ? " (typed)" : "",
                        pending_.text.c_str(), pending_.at.row, pending_.cells[1].c_str(), pending_.cells[2].c_str(),
                        pending_.cells[3].c_str(), pending_.editColumn, pending_.editText.c_str());
        }
        // Posted events are handled before dialogs and the window are checked, so deferred updates
        // are counted as part of this step.
        Settle();
        std::string problem;
        for (const QString& text : answerer_.TakeProblems())
            problem += text.toStdString() + "; ";
        if (problem.empty())
            problem = Compare();
        if (problem.empty())
            problem = afterStep_;
        afterStep_.clear();
        return problem;
    }
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }
    // The integer draw gives a fixed-point value; for example Decimal(0.05, 3, 2) draws from 5 to
    // 300, and 250 prints as "2.50". Any decimals above 1 scales by 100.
    std::string Decimal(double low, double high, int decimals)
    {
        const double scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
        const long long value = Uniform(static_cast<int>(low * scale), static_cast<int>(high * scale));
        std::ostringstream out;
        out.setf(std::ios::fixed);
        out.precision(decimals);
        out << static_cast<double>(value) / scale;
        // Zeros are stripped only when there are decimals, so "3000" with none is never cut to
        // "3". "2.50" may become "2.5", and "3.00" may become "3".
        std::string text = out.str();
        // Typed as a person would: sometimes without the trailing zeros.
        if (decimals > 0 && Chance(50)) {
            while (text.back() == '0')
                text.pop_back();
            if (text.back() == '.')
                text.pop_back();
        }
        return text;
    }

    // ---- Steps ----
    std::string Step()
    {
        // The run on the KTU waits until no typed text is pending and the test would end by itself
        // within 12 seconds; once taken it does not come again.
        if (!ran_ && step_ >= runAt_ && !pending_.dirty && RunIsShort())
            return RunOnKtu();
        for (;;) {
            // Weights out of 100: header 9, control click 18, typing 22, Tab/Enter/Escape 8,
            // navigation 8, state list 14, page 4, viewer 8, save 4, undo/redo 5.
            const int pick = Uniform(1, 100);
            std::string done;
            if (pick <= 9) done = ClickHeader();
            else if (pick <= 24) done = ClickControl();
            else if (pick <= 46) done = TypeIntoFocus();
            else if (pick <= 54) done = PressMoveKey();
            else if (pick <= 62) done = Navigate();
            else if (pick <= 76) done = EditStateList();
            else if (pick <= 80) done = SwitchPage();
            else if (pick <= 88) done = ViewerArrow();
            else if (pick <= 92) done = Save();
            else if (pick <= 97) done = UndoRedo();
            else done = ClickControl();
            if (!done.empty())
                return done;
        }
    }

    std::string ClickHeader()
    {
        // State headers are clicked only on the Standard page.
        if (extended_)
            return {};
        const int p = Uniform(1, 3);
        // A panel that shows no state is skipped.
        if (!model_.StateOfPanel(p))
            return {};
        QLabel* header = main_.Ui().Panels[p - 1].lblState;
        // The selected panel's header changes nothing: what is typed stays pending where it is.
        if (p != model_.Panel())
            CommitPending();
        // The reference selects the panel before the click, so Observe finds the new place against
        // the right panel.
        model_.SelectPanel(p);
        Click(header, header->rect().center());
        Observe();
        return "click header of state " + std::to_string(model_.StateOfPanel(p));
    }

    // The controls a click may land on, with what they are.
    std::vector<Place> Controls()
    {
        // The order matters: ClickOn and ClickCell force an index into this list.
        std::vector<Place> places;
        const auto& ui = main_.Ui();
        if (!extended_) {
            for (int p = 1; p <= 3; ++p) {
                if (!model_.StateOfPanel(p))
                    continue;
                const auto& panel = ui.Panels[p - 1];
                places.push_back({Kind::Memo, p, 0, panel.StdStateDescMemo});
                places.push_back({Kind::Time, p, 0, panel.StdTimeEdit});
                places.push_back({Kind::Unit, p, 0, panel.StdMTUnitEdit});
                places.push_back({Kind::Frequency, p, 0, panel.StdFreqEdit});
                places.push_back({Kind::Analog, p, 0, panel.StdAnalogGrid});
                // Standard panels list toggles 1 to 6 and Extended lists 1 to 10; disabled toggles
                // are left out.
                for (int o = 1; o <= 6; ++o)
                    if (panel.OcsEdit[o - 1]->isEnabled())
                        places.push_back({Kind::Toggle, p, o, panel.OcsEdit[o - 1]});
            }
        } else {
            places.push_back({Kind::Memo, 0, 0, ui.StateDescMemo});
            places.push_back({Kind::Time, 0, 0, ui.MTTimeEdit});
            places.push_back({Kind::Unit, 0, 0, ui.MTUnitEdit});
            places.push_back({Kind::InitialFrequency, 0, 0, ui.IFreqEdit});
            places.push_back({Kind::FinalFrequency, 0, 0, ui.FFreqEdit});
            // The grid is listed twice, so a random click lands on it twice as often as on any
            // other Extended control.
            places.push_back({Kind::Analog, 0, 0, ui.ChValStrGrid});
            places.push_back({Kind::Analog, 0, 0, ui.ChValStrGrid});
            for (int o = 1; o <= 10; ++o)
                if (ui.OcsEdit[o - 1]->isEnabled())
                    places.push_back({Kind::Toggle, 0, o, ui.OcsEdit[o - 1]});
        }
        return places;
    }

    // The channel of a grid row (0 when the row shows none).
    int ChannelOfRow(const Place& place, int row) const
    {
        // In the Extended grid each row is its own channel, and a row without a label gives 0. The
        // Standard grid lists only labelled channels in order, so with labels on 1, 3 and 5, row 1
        // is channel 3.
        const RTA_Test& test = model_.Test();
        if (place.panel == 0)
            return row + 1 <= 12 && !test.ChannelLabel(row + 1).empty() ? row + 1 : 0;
        int seen = 0;
        for (int channel = 1; channel <= 12; ++channel) {
            if (test.ChannelLabel(channel).empty())
                continue;
            if (seen++ == row)
                return channel;
        }
        return 0;
    }

    std::string ClickControl()
    {
        std::vector<Place> places = Controls();
        // The choice is an index into the list.
        Place place = places[Uniform(0, static_cast<int>(places.size()) - 1)];
        // The Extended page shows the current state, and a Standard panel shows its own state.
        const int state = place.panel == 0 ? model_.Current() : model_.StateOfPanel(place.panel);
        std::string what;
        if (place.kind == Kind::Analog) {
            auto* grid = static_cast<QTableWidget*>(place.control);
            std::vector<int> rows;
            // Only rows whose channel in this state is a phasor are clicked; any other channel is
            // left out.
            for (int row = 0; row < grid->rowCount(); ++row)
                if (ChannelOfRow(place, row) && model_.Test().State(state)->Channel(ChannelOfRow(place, row)) &&
                    model_.Test().State(state)->Channel(ChannelOfRow(place, row))->Kind == ChannelKind::Phasor)
                    rows.push_back(row);
            if (rows.empty())
                return {};
            const int row = rows[Uniform(0, static_cast<int>(rows.size()) - 1)];
            // Column 1 is MAG and column 2 is PHASE; the ramp column is never clicked.
            const int column = Uniform(1, 2);
            place.row = row;
            place.column = column;
            // Moving to another cell commits, since the window commits a row when its cell is
            // left.
            if (!(place == pending_.at))
                CommitPending();
            if (place.panel != 0)
                model_.SelectPanel(place.panel);
            // Scrolling first puts the cell inside the viewport, so the click at its centre lands
            // on it.
            grid->scrollToItem(grid->item(row, column));
            Click(grid->viewport(), grid->visualItemRect(grid->item(row, column)).center());
            what = std::string(column == 1 ? "MAG" : "PHASE") + " cell of " +
                   model_.Test().ChannelLabel(ChannelOfRow(place, row));
        } else {
            // Another click on the same control keeps its typed text pending.
            if (pending_.at.control != place.control)
                CommitPending();
            if (place.panel != 0)
                model_.SelectPanel(place.panel);
            Click(place.control, place.control->rect().center());
            what = KindName(place.kind);
            if (place.kind == Kind::Toggle)
                what = "toggle OUT" + std::to_string(place.output);
        }
        Observe();
        return "click " + what + " of state " + std::to_string(state) + Where(place.panel);
    }

    static std::string Where(int panel)
    {
        return panel == 0 ? " (Extended)" : "";
    }

    // Types a value into the control that has the focus (replacing or extending its text).
    std::string TypeIntoFocus()
    {
        // Typing happens only where a known control of a real state has the focus.
        Pending& p = pending_;
        if (p.at.kind == Kind::None || p.at.kind == Kind::Other || !p.state)
            return {};
        RTA_State& state = *model_.Test().State(p.state);
        // When the focus is outside the window's controls, MainFocus returns the window itself and
        // nothing is typed.
        QWidget* focus = MainFocus();
        if (focus == &main_)
            return {};
        const std::string of = " of state " + std::to_string(p.state) + Where(p.at.panel);
        switch (p.at.kind) {
        case Kind::Memo: {
            static const char* words[] = {"Prefault", "Fault", "Load", "Trip", "Held at", "Ramp", "Reset", "Pickup"};
            // A scripted text always replaces the description; only random text may be appended.
            const bool scripted = !given_.empty();
            std::string typed = scripted ? std::exchange(given_, {})
                                         : std::string(words[Uniform(0, 7)]) + " " + std::to_string(Uniform(1, 99));
            const bool append = !scripted && Chance(30);
            // When nothing was typed yet, the memo shows the state's name, so appending starts
            // from it.
            if (!p.dirty)
                p.text = state.Name();
            // End, then Shift+Home, selects back to the line start, so the typed keys replace it.
            QTest::keyClick(focus, Qt::Key_End);
            if (append) {
                typed = " " + typed;
                p.text += typed;
            } else {
                QTest::keyClick(focus, Qt::Key_Home, Qt::ShiftModifier);
                p.text = typed;
            }
            TypeKeys(typed);
            p.dirty = true;
            return "type \"" + typed + "\" into the description" + of + (append ? " (at the end)" : "");
        }
        case Kind::Time:
        case Kind::Frequency:
        case Kind::InitialFrequency:
        case Kind::FinalFrequency: {
            std::string typed;
            if (!given_.empty()) {
                typed = std::exchange(given_, {});
            } else if (p.at.kind == Kind::Time) {
                // The value fits the shown unit: MSEC 50 to 3000, CYC 3 to 180 with one decimal,
                // MIN 0.01 to 0.05, and otherwise 0.05 to 3.
                const std::string& unit = state.MaxTime().Unit;
                typed = unit == "MSEC" ? Decimal(50, 3000, 0) : unit == "CYC" ? Decimal(3, 180, 1)
                        : unit == "MIN" ? Decimal(0.01, 0.05, 2) : Decimal(0.05, 3, 2);
            } else if (p.at.kind == Kind::FinalFrequency) {
                // The final frequency stays within half and twice the initial frequency, inside 10
                // to 300. At 60 Hz that is 30.01 to 119.99.
                const double initial = state.InitialFrequency();
                typed = Decimal(std::max(10.0, initial * 0.5 + 0.01), std::min(300.0, initial * 2 - 0.01), 2);
            } else {
                // The Standard and Initial frequencies are drawn from 45 to 70 Hz.
                typed = Decimal(45, 70, 2);
            }
            QTest::keyClick(focus, Qt::Key_End);
            QTest::keyClick(focus, Qt::Key_Home, Qt::ShiftModifier);
            TypeKeys(typed);
            p.text = typed;
            p.dirty = true;
            return "type \"" + typed + "\" into the " + KindName(p.at.kind) + of;
        }
        case Kind::Unit: {
            // The unit follows from the key and the unit shown. M gives MSEC, or MIN when MSEC is
            // shown. Space steps through CYC, MIN, MSEC and SEC: for example, from MIN it goes to
            // MSEC.
            static const char* keys[] = {"M", "S", "C", " "};
            const std::string key = keys[Uniform(0, 3)];
            const std::string shown = p.dirty ? p.text : state.MaxTime().Unit;
            std::string unit;
            if (key == "M") unit = shown != "MSEC" ? "MSEC" : "MIN";
            else if (key == "S") unit = "SEC";
            else if (key == "C") unit = "CYC";
            else unit = shown == "CYC" ? "MIN" : shown == "MIN" ? "MSEC" : shown == "MSEC" ? "SEC" : "CYC";
            // A unit that turns the time into one the value rules refuse is left out.
            RunTime runTime;
            // The check uses the state's stored time text with the unit the key would give.
            if (ParseRunTime(state.MaxTimeText(), unit, runTime) != 0)
                return {};
            TypeKeys(key == " " ? " " : key);
            p.text = unit;
            p.dirty = true;
            return "press \"" + key + "\" in the time unit box" + of;
        }
        case Kind::Toggle: {
            // A toggle changes at once: the reference is updated here and nothing is left pending.
            QTest::keyClick(focus, Qt::Key_Space);
            model_.ToggleOutput(p.state, p.at.output);
            return "press Space on toggle OUT" + std::to_string(p.at.output) + of;
        }
        case Kind::Analog: {
            auto* grid = static_cast<QTableWidget*>(p.at.control);
            // Typing needs the grid's cursor on the pending row, in an editable value column (1 to
            // 2 Standard, 1 to 3 Extended), and a channel on that row.
            const int row = grid->currentRow();
            const int column = grid->currentColumn();
            if (row < 0 || column < 1 || column > (p.at.panel == 0 ? 3 : 2) || row != p.at.row || !p.channel)
                return {};
            if (!(grid->item(row, column)->flags() & Qt::ItemIsEditable))
                return {};
            // MAG stays below the scale factor times 5/√2 and at most 99. With scale factor 20
            // that is 0 to 70.70.
            const double scale = model_.Test().ChannelScale(p.channel);
            std::string typed;
            if (column == 1)
                typed = Decimal(0, std::min(99.0, scale * 5 / std::sqrt(2.0) - 0.01), 2);
            else if (column == 2)
                typed = Decimal(-180, 180, 1);
            else
                typed = "0";
            // A scripted text replaces the random value.
            if (!given_.empty())
                typed = std::exchange(given_, {});
            // When the grid itself has the focus, the first typed key opens the editor with that
            // key, so nothing needs selecting.
            if (focus != grid) {
                // The cell's editor is open: its text is replaced.
                QTest::keyClick(focus, Qt::Key_End);
                QTest::keyClick(focus, Qt::Key_Home, Qt::ShiftModifier);
            }
            TypeKeys(typed);
            p.editColumn = column;
            p.editText = typed;
            p.dirty = true;
            return "type \"" + typed + "\" into the " + (column == 1 ? "MAG" : column == 2 ? "PHASE" : "ramp") +
                   " cell of " + model_.Test().ChannelLabel(p.channel) + of;
        }
        default:
            return {};
        }
    }

    std::string PressMoveKey()
    {
        // Tab and Enter are not sent to a memo, since there they would become part of the text.
        Pending& p = pending_;
        QWidget* focus = MainFocus();
        if (focus == &main_ || p.at.kind == Kind::None || p.at.kind == Kind::Memo ||
            p.at.kind == Kind::Other)
            return {};
        const std::string in = KindName(p.at.kind);
        const int which = Uniform(1, 3);
        const Qt::Key key = which == 1 ? Qt::Key_Tab : which == 2 ? Qt::Key_Return : Qt::Key_Escape;
        const std::string name = which == 1 ? "Tab" : which == 2 ? "Enter" : "Escape";
        // Escape drops the editor's text. Tab and Enter keep it in cells before the key, and
        // Observe commits the row if the key moves the cursor off it.
        if (p.at.kind == Kind::Analog) {
            if (key == Qt::Key_Escape) {
                p.editColumn = -1;  // the cell's editor closes without its text
                p.editText.clear();
            } else {
                FlushCell();
            }
        }
        // Settle and Observe then pick up where the key moved the focus and commit what was left.
        QTest::keyClick(focus, key);
        Settle();
        Observe();
        return "press " + name + " in the " + in;
    }

    std::string Navigate()
    {
        // A choice that does not apply, such as Next on the last state, returns empty and Step
        // draws again.
        const int which = Uniform(1, 3);
        auto& act = main_.Act();
        // The reference moves before the command, so Observe afterwards compares against the new
        // position.
        if (which == 1 && model_.Current() < model_.Count()) {
            CommitPending();
            model_.Next();
            return Trigger(act.NextState, "Next State", Qt::Key_N) ;
        }
        if (which == 2 && model_.Current() > 1) {
            CommitPending();
            model_.Previous();
            return Trigger(act.PrevState, "Prev State", Qt::Key_P);
        }
        if (which == 3) {
            CommitPending();
            const int target = Uniform(1, model_.Count());
            // The GoTo popup must open and is answered with the target's caption.
            answerer_.Expect({true, {}, QString::number(target)});
            model_.GoTo(target);
            return Trigger(act.GoToState, "GoTo A State...", Qt::Key_End) + " > " + std::to_string(target);
        }
        return {};
    }

    std::string EditStateList()
    {
        auto& act = main_.Act();
        // Insert, Append and Copy need fewer than 12 states; Delete and Move need more than one.
        const int which = Uniform(1, 5);
        const int count = model_.Count();
        if (which == 1 && count < 12) {
            CommitPending();
            model_.Insert();
            return Trigger(act.InsertState, "Insert State Before Current");
        }
        if (which == 2 && count < 12) {
            CommitPending();
            model_.Append();
            return Trigger(act.AppendState, "Append State To End");
        }
        if (which == 3 && count > 1) {
            CommitPending();
            const bool ok = Chance(85);
            // The box names the current state; 85 in 100 deletes are confirmed, and the rest are
            // cancelled.
            answerer_.Expect({false, QStringLiteral("Delete state %1?").arg(model_.Current()),
                              ok ? QStringLiteral("OK") : QStringLiteral("Cancel")});
            if (ok)
                model_.Delete();
            return Trigger(act.DeleteState, "Delete Current State") + (ok ? " > OK" : " > Cancel");
        }
        if (which == 4 && count > 1) {
            CommitPending();
            const bool dismiss = Chance(10);
            // One move in ten is dismissed, and the reference then keeps the test as it is.
            const int target = Uniform(1, count);
            answerer_.Expect({true, {}, dismiss ? QString() : QString::number(target)});
            if (!dismiss)
                model_.Move(target);
            return Trigger(act.MoveState, "Move Current State To...") +
                   (dismiss ? " > (dismissed)" : " > " + std::to_string(target));
        }
        if (which == 5 && count < 12) {
            CommitPending();
            const bool dismiss = Chance(10);
            // A target one past the last state is the popup's "To End" entry.
            const int target = Uniform(1, count + 1);
            const QString caption = target == count + 1 ? QStringLiteral("To End") : QString::number(target);
            answerer_.Expect({true, {}, dismiss ? QString() : caption});
            if (!dismiss)
                model_.Copy(target);
            return Trigger(act.CopyState, "Copy Current State To...") +
                   (dismiss ? " > (dismissed)" : " > " + caption.toStdString());
        }
        return {};
    }

    std::string SwitchPage()
    {
        // The typed text is committed before the page changes.
        CommitPending();
        extended_ = !extended_;
        QTabBar* bar = main_.Ui().Pages->tabBar();
        // Tab 1 is the Extended page and tab 0 the Standard page.
        Click(bar, bar->tabRect(extended_ ? 1 : 0).center());
        Observe();
        return extended_ ? "click the Extended page" : "click the Standard page";
    }

    std::string ViewerArrow()
    {
        // The viewer has results to show only after the run.
        if (!ran_)
            return {};
        // The first viewer step only opens it; the arrows come on later steps.
        TResultFRM* viewer = main_.ResultViewer();
        if (!viewer) {
            CommitPending();
            return Trigger(main_.Act().ViewResult, "Result > View Result...");
        }
        // Text typed and not yet left stays out of this step: when it is committed while the viewer
        // moves the editor on is the editor's design, not what this walk checks.
        if (pending_.dirty)
            return {};
        const bool next = Chance(50);
        // The reference names the state the arrow should go to, or 0 when there is none in that
        // direction. The button's enabled state must agree with this.
        const int target = model_.ViewerTarget(next);
        QToolButton* button = next ? viewer->NStateSpdBtn : viewer->PStateSpdBtn;
        // A mismatch is only noted for Judge; the click still goes on, so the rest of the step is
        // checked too.
        if (button->isEnabled() != (target != 0)) {
            afterStep_ = std::string("the viewer's ") + (next ? "Next" : "Previous") + " button is " +
                         (button->isEnabled() ? "enabled" : "disabled") + " on state " +
                         std::to_string(model_.Current());
        }
        if (target)
            model_.GoTo(target);
        Click(button, button->rect().center());
        Observe();
        return std::string("click the result viewer's ") + (next ? "Next State (>)" : "Previous state (<)");
    }

    // Undo or Redo from the menu, the tool bar or Ctrl+Z / Ctrl+Y; they commit the typed edit first.
    std::string UndoRedo()
    {
        // Two Undos for every Redo, roughly.
        const bool undo = Chance(65);
        // A disabled command does nothing at all (not even the commit).
        if (!(undo ? model_.CanUndo() : model_.CanRedo()))
            return {};
        CommitPending();
        // Checked again, since CommitPending may change the reference's history.
        const bool can = undo ? model_.CanUndo() : model_.CanRedo();
        if (can) {
            if (undo)
                model_.Undo();
            else
                model_.Redo();
        }
        auto& act = main_.Act();
        // Where the window lands after Undo or Redo is taken from the window itself (see Observe),
        // not predicted by the reference.
        placeFromWindow_ = true;
        const std::string done = undo ? Trigger(act.Undo, "Undo", Qt::Key_Z) : Trigger(act.Redo, "Redo", Qt::Key_Y);
        Observe();
        return done;
    }

    std::string Save()
    {
        CommitPending();
        // Half the saves use Ctrl+S, half the File menu.
        const int which = Uniform(1, 2);
        std::string done;
        if (which == 1) {
            QTest::keyClick(MainFocus(), Qt::Key_S, Qt::ControlModifier);
            Settle();
            done = "Ctrl+S";
        } else {
            done = MenuClick(main_.Act().Save, "File > Save");
        }
        Observe();
        // A file that cannot be read counts as empty, so it differs from the reference.
        QFile file(path_);
        const QByteArray saved = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const std::string expected = model_.Test().CurrentLayoutText();
        if (saved.toStdString() != expected)
            afterStep_ = "the saved file differs from the reference: " + FirstDifference(saved.toStdString(), expected);
        return done;
    }

    // A run on the virtual KTU (its results are what the KTU reported, taken as the window got them).
    std::string RunOnKtu()
    {
        CommitPending();
        QWidget* focus = MainFocus();
        // While the run lasts, every box the window shows is answered with OK and its text goes
        // into the log.
        answerer_.SetTolerant(true);
        QTest::keyClick(focus, Qt::Key_X, Qt::ControlModifier);
        // First the bench must turn busy (up to 3 s), then idle again (up to 120 s).
        WaitUntil([&] { return !bench_.Idle(); }, 3000);
        if (!bench_.WaitIdle(120000))
            afterStep_ = "the run did not end";
        QCoreApplication::processEvents();
        answerer_.SetTolerant(false);
        std::string notes;
        for (const QString& note : answerer_.TakeNotes())
            notes += " [the window said \"" + note.toStdString() + "\"]";
        // The results come from the window's test, because they depend on what the KTU reported.
        model_.TakeResults(*main_.Test());
        // After a run, the reference's Undo and Redo start from nothing, and Compare then checks
        // that the window's commands agree.
        model_.ClearHistory();
        ran_ = true;
        Observe();
        return "Ctrl+X (Download Test and Run it), wait for the end" + notes;
    }

    // True when every path from state 1 ends within a few seconds of the KTU's time.
    bool RunIsShort() const
    {
        // This is a depth-first search over the next states. visiting is 0 for a state not yet
        // seen, 1 while it is on the path and 2 once done; longest keeps each finished state's
        // worst time.
        const RTA_Test& test = model_.Test();
        std::vector<double> longest(test.StateCount() + 1, -1);
        std::vector<int> visiting(test.StateCount() + 1, 0);
        std::function<double(int)> worst = [&](int n) -> double {
            if (n < 1 || n > test.StateCount())
                return 0;
            // A state met again on its own path adds 1e9, which is far over the limit.
            if (visiting[n] == 1)
                return 1e9;  // a loop: the run would not end by itself
            if (longest[n] >= 0)
                return longest[n];
            visiting[n] = 1;
            const RTA_State& state = *test.State(n);
            double after = 0;
            // A next state outside 1 to StateCount ends the path and adds 0.
            for (int k = 1; k <= kNextStateCount; ++k)
                after = std::max(after, worst(state.NextStateOf(k)));
            visiting[n] = 2;
            // The state's time in ticks, divided by 10000, plus its slowest continuation. For
            // example, 2 and then 3 with no next state gives 5, within 12.
            longest[n] = RunTimeTicks(state.MaxTime(), state.InitialFrequency()) / 10000.0 + after;
            return longest[n];
        };
        return worst(1) <= 12.0;
    }

    // ---- Input helpers ----
    // Events posted by a step (focus moves, deferred redraws) are handled before it is judged.
    static void Settle()
    {
        // Three rounds, since handling events can post new ones.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The main window active again (as a click on it would make it) and what has the focus there.
    QWidget* MainFocus()
    {
        // Keys go to the widget focused inside the main window. When nothing there has the focus,
        // the window itself is returned, and steps take that as nothing to type into.
        ActivateWindowOf(&main_);
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == &main_ ? focus : &main_;
    }
    void ActivateWindowOf(QWidget* widget)
    {
        // Activation happens only when another window is active, since it costs a Settle.
        if (QApplication::activeWindow() != widget->window()) {
            QApplication::setActiveWindow(widget->window());
            Settle();
        }
    }
    void Click(QWidget* widget, QPoint at)
    {
        // A memo takes its clicks in its viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && !qobject_cast<QTableWidget*>(widget)) {
            // The click point moves to the viewport's centre. A table widget keeps the point it
            // was given.
            widget = area->viewport();
            at = widget->rect().center();
        }
        ActivateWindowOf(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }
    void TypeKeys(const std::string& text)
    {
        for (char c : text) {
            // The focus is read again for each character, since the first key in a grid cell opens
            // an editor that takes the rest.
            QWidget* focus = QApplication::focusWidget();
            if (!focus)
                return;
            QTest::keyClick(focus, c);
        }
        Settle();
    }
    // A command from its menu entry, its tool button or its key (Ctrl+key when given).
    std::string Trigger(QAction* action, const std::string& caption, int key = 0)
    {
        // 1 is the menu entry, 2 the tool button, and 3 Ctrl+key, which is offered only when a key
        // is given.
        const int how = Uniform(1, key ? 3 : 2);
        if (how == 1)
            return MenuClick(action, Menu(caption));
        if (how == 2) {
            // A command without a tool button falls back to its menu entry.
            if (QWidget* button = main_.Ui().ToolBar->widgetForAction(action)) {
                Click(button, button->rect().center());
                Observe();
                return "tool button " + caption;
            }
            return MenuClick(action, Menu(caption));
        }
        QWidget* focus = MainFocus();
        QTest::keyClick(focus, static_cast<Qt::Key>(key), Qt::ControlModifier);
        Settle();
        Observe();
        // Qt's letter keys have the codes of the upper-case ASCII letters, so the cast prints N,
        // P, Z, Y or X.
        return std::string("Ctrl+") + (key == Qt::Key_End ? "End" : std::string(1, static_cast<char>(key))) +
               " (" + caption + ")";
    }
    static std::string Menu(const std::string& caption)
    {
        // A caption without " > " is an entry of the Edit menu.
        return caption.find(" > ") == std::string::npos ? "Edit > " + caption : caption;
    }
    std::string MenuClick(QAction* action, const std::string& caption)
    {
        QMenuBar* bar = main_.menuBar();
        // The menu-bar menu that holds the action is opened by clicking its title, and the entry
        // is then clicked at its place in the menu.
        for (QAction* entry : bar->actions()) {
            QMenu* menu = entry->menu();
            if (!menu || !menu->actions().contains(action))
                continue;
            Click(bar, bar->actionGeometry(entry).center());
            // The click waits for the menu to show, for up to 2 seconds.
            WaitUntil([&] { return menu->isVisible(); }, 2000);
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            Settle();
            // A menu still open after the click is closed, so that no popup carries over into the
            // next step.
            if (menu->isVisible())
                menu->close();
            Observe();
            return caption;
        }
        // An action found in no menu is triggered directly, and the log says so.
        action->trigger();
        Observe();
        return caption + " (no menu entry)";
    }

    // ---- The pending edit ----
    void FlushCell()
    {
        Pending& p = pending_;
        // The cell editor's text becomes the cell's value only when it was typed; otherwise the
        // cells keep what they were shown.
        if (p.editColumn >= 1) {
            p.cells[p.editColumn] = p.editText;
            p.editColumn = -1;
        }
    }
    // The pending edit goes into the state it was typed in.
    void CommitPending()
    {
        Pending& p = pending_;
        // Nothing is done when no text was typed, or when the place belongs to no state.
        if (!p.dirty || !p.state)
            return;
        // dirty is cleared first, so a refused value is reported once and not applied again.
        p.dirty = false;
        RTA_State& state = *model_.Test().State(p.state);
        Status status = 0;
        switch (p.at.kind) {
        case Kind::Memo: status = model_.SetName(p.state, p.text); break;
        case Kind::Time: status = model_.SetTime(p.state, p.text); break;
        case Kind::Unit: status = model_.SetUnit(p.state, p.text); break;
        case Kind::Frequency: status = model_.SetStandardFrequency(p.state, p.text); break;
        case Kind::InitialFrequency:
            status = model_.SetFrequencies(p.state, p.text, state.FinalFrequencyText(), true);
            break;
        case Kind::FinalFrequency:
            status = model_.SetFrequencies(p.state, state.InitialFrequencyText(), p.text, false);
            break;
        case Kind::Analog:
            FlushCell();
            // The Standard grid has no ramp column, so the state's present ramp goes with the row.
            status = model_.SetChannel(p.state, p.channel, p.cells[1],
                                       p.at.panel == 0 ? p.cells[3] : state.RampText(p.channel), p.cells[2]);
            break;
        default: break;
        }
        // The walk only types values the rules accept, so any refusal is recorded against the
        // step.
        if (status != 0)
            afterStep_ = "the reference refuses what was typed (" + std::to_string(status) + "): the walk typed a bad value";
    }

    // What has the focus now; a control newly entered (or a new grid row) becomes the pending edit.
    void Observe()
    {
        // Used once after Undo or Redo: the reference takes the window's first shown state and
        // selected panel.
        if (std::exchange(placeFromWindow_, false))
            model_.Place(main_.FirstShownState(), main_.SelectedPanel());
        Place now = FocusedPlace();
        // Typed text stays with the state it was typed in; a control without typed text shows
        // (and so stands for) the state its panel shows now.
        if (now == pending_.at && pending_.at.kind != Kind::None && pending_.dirty)
            return;
        if (pending_.dirty) {
            // The focus left typed text: leaving commits it.
            CommitPending();
        }
        // A new place starts with empty text; the state and the grid row's cells come from what
        // the window now shows.
        pending_ = Pending{};
        pending_.at = now;
        if (now.kind == Kind::None || now.kind == Kind::Other)
            return;
        // Focus in a Standard panel selects that panel in the reference as it does in the window.
        if (now.panel > 0)
            model_.SelectPanel(now.panel);
        // A panel without a state gives no state, and the edit is then ignored.
        pending_.state = now.panel == 0 ? model_.Current() : model_.StateOfPanel(now.panel);
        if (!model_.Test().State(pending_.state))
            pending_.state = 0;
        // A grid row's cells start as the state's own texts, so an edit of one cell commits the
        // others as shown.
        if (now.kind == Kind::Analog && now.row >= 0 && pending_.state) {
            pending_.channel = ChannelOfRow(now, now.row);
            const RTA_State& state = *model_.Test().State(pending_.state);
            if (pending_.channel) {
                pending_.cells[1] = state.MagnitudeText(pending_.channel);
                pending_.cells[2] = state.PhaseText(pending_.channel);
                pending_.cells[3] = state.RampText(pending_.channel);
            }
        }
    }

    Place FocusedPlace() const
    {
        // When the focus is in another window, such as the result viewer, the main window's
        // remembered focus widget is classified instead.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != &main_)
            focus = main_.focusWidget();
        if (!focus)
            return {};
        const auto& ui = main_.Ui();
        // Parents are walked, so a cell editor inside a grid, or a memo's viewport, counts as that
        // control.
        auto is = [&](QWidget* control) {
            for (QWidget* w = focus; w; w = w->parentWidget())
                if (w == control)
                    return true;
            return false;
        };
        auto grid = [&](QWidget* control, int panel) {
            Place place{Kind::Analog, panel, 0, control};
            place.row = static_cast<QTableWidget*>(control)->currentRow();
            place.column = static_cast<QTableWidget*>(control)->currentColumn();
            return place;
        };
        // Standard panels are checked before the Extended page; the input grid counts as Other, so
        // nothing is typed into it.
        for (int p = 1; p <= 3; ++p) {
            const auto& panel = ui.Panels[p - 1];
            if (is(panel.StdStateDescMemo)) return {Kind::Memo, p, 0, panel.StdStateDescMemo};
            if (is(panel.StdTimeEdit)) return {Kind::Time, p, 0, panel.StdTimeEdit};
            if (is(panel.StdMTUnitEdit)) return {Kind::Unit, p, 0, panel.StdMTUnitEdit};
            if (is(panel.StdFreqEdit)) return {Kind::Frequency, p, 0, panel.StdFreqEdit};
            if (is(panel.StdAnalogGrid)) return grid(panel.StdAnalogGrid, p);
            for (int o = 1; o <= 6; ++o)
                if (is(panel.OcsEdit[o - 1])) return {Kind::Toggle, p, o, panel.OcsEdit[o - 1]};
            if (is(panel.StdInputGrid)) return {Kind::Other, p, 0, panel.StdInputGrid};
        }
        if (is(ui.StateDescMemo)) return {Kind::Memo, 0, 0, ui.StateDescMemo};
        if (is(ui.MTTimeEdit)) return {Kind::Time, 0, 0, ui.MTTimeEdit};
        if (is(ui.MTUnitEdit)) return {Kind::Unit, 0, 0, ui.MTUnitEdit};
        if (is(ui.IFreqEdit)) return {Kind::InitialFrequency, 0, 0, ui.IFreqEdit};
        if (is(ui.FFreqEdit)) return {Kind::FinalFrequency, 0, 0, ui.FFreqEdit};
        if (is(ui.ChValStrGrid)) return grid(ui.ChValStrGrid, 0);
        for (int o = 1; o <= 10; ++o)
            if (is(ui.OcsEdit[o - 1])) return {Kind::Toggle, 0, o, ui.OcsEdit[o - 1]};
        return {Kind::Other, 0, 0, focus};
    }

    // ---- Comparison ----
    static std::string FirstDifference(const std::string& actual, const std::string& expected)
    {
        // The reference's latest SET line names the state of the first differing line. Trailing CR
        // is cut only for display, and a file that ends early shows as <end>.
        std::istringstream a(actual), e(expected);
        std::string lineA, lineE, state = "header";
        for (int line = 1;; ++line) {
            const bool moreA = static_cast<bool>(std::getline(a, lineA));
            const bool moreE = static_cast<bool>(std::getline(e, lineE));
            if (!moreA && !moreE)
                return "no difference";
            if (moreE && lineE.rfind("SET", 0) == 0)
                state = "state " + std::to_string(std::atoi(lineE.c_str() + 3));
            if (!moreA || !moreE || lineA != lineE) {
                auto clean = [](std::string s) {
                    if (!s.empty() && s.back() == '\r')
                        s.pop_back();
                    return s;
                };
                return "line " + std::to_string(line) + " (" + state + ") is \"" + (moreA ? clean(lineA) : "<end>") +
                       "\", the reference has \"" + (moreE ? clean(lineE) : "<end>") + "\"";
            }
        }
    }

    std::string Compare() const
    {
        // The checks run in order: the test's text, then a current state in range that matches the
        // panels, then Undo and Redo, then the position against the reference.
        const RTA_Test* test = main_.Test();
        if (!test)
            return "the window holds no test";
        const std::string actual = test->CurrentLayoutText();
        const std::string expected = model_.Test().CurrentLayoutText();
        if (actual != expected)
            return "the test differs from the reference: " + FirstDifference(actual, expected) +
                   DescribeStates(*test, model_.Test());
        const int current = main_.CurrentStateNumber();
        // The current state must be the first shown state plus the selected panel minus one:
        // panels from 4 on panel 2 give state 5.
        if (current < 1 || current > test->StateCount() || main_.FirstShownState() + main_.SelectedPanel() - 1 != current)
            return "the window's current state " + std::to_string(current) + " of " +
                   std::to_string(test->StateCount()) + " is not where its panels are (from " +
                   std::to_string(main_.FirstShownState()) + ", panel " + std::to_string(main_.SelectedPanel()) + ")";
        const auto& act = main_.Act();
        if (act.Undo->isEnabled() != model_.CanUndo() || act.Redo->isEnabled() != model_.CanRedo())
            return std::string("Undo is ") + (act.Undo->isEnabled() ? "enabled" : "disabled") + " and Redo " +
                   (act.Redo->isEnabled() ? "enabled" : "disabled") + ", the reference " +
                   (model_.CanUndo() ? "can" : "cannot") + " undo and " + (model_.CanRedo() ? "can" : "cannot") +
                   " redo";
        if (main_.CurrentStateNumber() != model_.Current() || main_.FirstShownState() != model_.First() ||
            main_.SelectedPanel() != model_.Panel())
            return "the window is on state " + std::to_string(main_.CurrentStateNumber()) + " (panels from " +
                   std::to_string(main_.FirstShownState()) + ", panel " + std::to_string(main_.SelectedPanel()) +
                   "), the reference on state " + std::to_string(model_.Current()) + " (panels from " +
                   std::to_string(model_.First()) + ", panel " + std::to_string(model_.Panel()) + ")";
        return {};
    }

    static std::string DescribeStates(const RTA_Test& actual, const RTA_Test& expected)
    {
        std::string text = "\n  window:    ";
        for (int n = 1; n <= actual.StateCount(); ++n)
            text += std::to_string(n) + " \"" + actual.State(n)->Name() + "\" " + actual.State(n)->MaxTimeWithUnitText() + "; ";
        text += "\n  reference: ";
        for (int n = 1; n <= expected.StateCount(); ++n)
            text += std::to_string(n) + " \"" + expected.State(n)->Name() + "\" " + expected.State(n)->MaxTimeWithUnitText() + "; ";
        return text;
    }

    std::string Report(const std::string& problem) const
    {
        // A script has no seed; a random walk gives the seed to walk it again.
        std::string text = scripted_ ? "GUI walk script failed after step " + std::to_string(step_) + ": " +
                                           problem + "\nSteps:\n"
                                     : "GUI walk, seed " + std::to_string(seed_) + ", failed after step " +
                                           std::to_string(step_) + ": " + problem + "\nSteps (KOV_WALK_SEED=" +
                                           std::to_string(seed_) + " walks them again):\n";
        for (const std::string& line : log_)
            text += "  " + line + "\n";
        return text;
    }

    RunBench& bench_;
    TStateFRM& main_;
    unsigned seed_;
    int steps_;
    QString path_;
    // Unseeded use is never made; each walk owns its own generator.
    std::mt19937 rng_;
    WalkModel model_;
    DialogAnswerer answerer_;
    // The focused control's typed, uncommitted edit and the state it belongs to.
    Pending pending_;
    bool extended_ = false;
    bool ran_ = false;
    // The step from which the run on the KTU may happen; see Run.
    int runAt_ = 0;
    int step_ = 0;
    std::vector<std::string> log_;
    std::string afterStep_;
    // Read once per walk from KOV_WALK_TRACE; any number but 0 turns on tracing.
    bool trace_ = EnvironmentNumber("KOV_WALK_TRACE", 0) != 0;
    // Choices a script forces; Uniform takes them before the generator.
    std::deque<int> forced_;
    bool scripted_ = false;
    bool placeFromWindow_ = false;  // after Undo and Redo
    // Text a script types next; the typing step takes and clears it.
    std::string given_;
};

// The main window on a copy of a delivered sample, with the real message boxes and popups.
struct WalkBench {
    // A single run per start, and no result window after a run, keep a walk's run to one pass.
    explicit WalkBench(const char* sample)
    {
        SetPrompt(nullptr);  // answered through their widgets
        bench.main->Options().RunTimes = 1;
        bench.main->Options().ShowResults = false;
        bench.main->show();
        // The window is made active so that keys and clicks reach it from the start.
        QApplication::setActiveWindow(bench.main.get());
        QCoreApplication::processEvents();
        // The sample is opened as a copy; path is where Save writes and where the walk reads the
        // file back.
        path = bench.OpenSample(QString::fromLatin1(sample));
        QCoreApplication::processEvents();
    }
    ~WalkBench()
    {
        // Closed without saving.
        SetPrompt(&bench.prompt);
        // No is the answer for the close question, so the copy is not saved over.
        bench.prompt.answers = {Prompt::Answer::No};
    }
    RunBench bench;
    QString path;
};

class GuiWalkTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(GuiWalkTest, EveryStepLeavesTheTestAsTheReferenceHasIt)
{
    // Each parameter is one seed.
    const unsigned seed = GetParam();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int defaultSteps = 120;  // the sanitizers make every step several times slower
#else
    const int defaultSteps = 250;
#endif
    const int steps = EnvironmentNumber("KOV_WALK_STEPS", defaultSteps);
    static const char* samples[] = {"frequency_ramp.rta", "overcurrent.rta", "undervoltage.rta"};
    // The sample follows the seed: 1 walks overcurrent, 2 undervoltage, 3 frequency_ramp, and 17
    // and 101 undervoltage.
    WalkBench bench(samples[seed % 3]);
    ASSERT_NE(bench.bench.main->Test(), nullptr);

    GuiWalk walk(bench.bench, seed, steps, bench.path);
    QElapsedTimer clock;
    clock.start();
    const std::string failure = walk.Run();
    const double seconds = clock.elapsed() / 1000.0;
    // max keeps the rate finite when a walk takes under a millisecond.
    std::printf("seed %u: %d steps in %.1f s (%.1f steps/s)%s\n", seed, walk.Steps(), seconds,
                walk.Steps() / std::max(seconds, 0.001), walk.RanOnKtu() ? ", one run on the virtual KTU" : "");
    EXPECT_TRUE(failure.empty()) << failure;
}

// The walks that found an edit landing in another state, as fixed scripts of the same steps.
struct Reproduction {
    // Shown in the trace and the failure message.
    const char* name;
    const char* sample;
    std::vector<GuiWalk::ScriptStep> steps;
};

std::vector<Reproduction> Reproductions()
{
    using W = GuiWalk;
    std::vector<Reproduction> cases;
    // Each state of a three-state test deleted; the others keep what they were.
    for (int state = 1; state <= 3; ++state) {
        // state is captured by value, so each case clicks its own header.
        cases.push_back({"delete one of three states", "frequency_ramp.rta",
                         {[state](W& w) { return w.Header(state); }, [](W& w) { return w.DeleteFromMenu(); },
                          [](W& w) { return w.CtrlS(); }}});
    }
    cases.push_back({"insert, then delete", "overcurrent.rta",
                     {[](W& w) { return w.Header(2); }, [](W& w) { return w.InsertFromMenu(); },
                      [](W& w) { return w.DeleteFromMenu(); }, [](W& w) { return w.CtrlS(); }}});
    // After a run: the focus in state 1, the viewer's Next moves the editor on, back in state 1.
    for (Kind where : {Kind::Time, Kind::Memo}) {
        // where is captured by value; the last click goes to the other of Time and Memo in state
        // 1, which commits what the viewer left.
        cases.push_back({where == Kind::Time ? "viewer's Next with the focus in a Time box"
                                             : "viewer's Next with the focus in a description",
                         "overcurrent.rta",
                         {[](W& w) { return w.Download(); }, [where](W& w) { return w.ClickOn(where, 1); },
                          [](W& w) { return w.ViewResultFromMenu(); }, [](W& w) { return w.ViewerNext(); },
                          [where](W& w) { return w.ClickOn(where == Kind::Time ? Kind::Memo : Kind::Time, 1); },
                          [](W& w) { return w.CtrlS(); }}});
    }
    // The last state appended and taken back: the editor stays on a state that exists.
    for (bool extended : {false, true}) {
        // The steps are built here because the Extended case adds a page switch and a toggle click
        // between them.
        std::vector<GuiWalk::ScriptStep> steps;
        steps.push_back([](W& w) { return w.DeleteFromMenu(); });  // one state left
        if (extended)
            steps.push_back([](W& w) { return w.PageSwitch(); });
        steps.push_back([](W& w) { return w.AppendFromMenu(); });
        if (extended)
            steps.push_back([](W& w) { return w.ClickOn(Kind::Toggle, 0); });
        steps.push_back([](W& w) { return w.UndoFromMenu(); });
        steps.push_back([](W& w) { return w.PageSwitch(); });
        steps.push_back([](W& w) { return w.CtrlS(); });
        cases.push_back({extended ? "Append, then Undo with the focus on an Extended toggle" : "Append, then Undo", "undervoltage.rta",
                         std::move(steps)});
    }
    // A magnitude typed, then the header of the same panel.
    cases.push_back({"a magnitude, then the panel's header", "frequency_ramp.rta",
                     {[](W& w) { return w.ClickCell(1, 0, 1); }, [](W& w) { return w.TypeText("22.98"); },
                      [](W& w) { return w.Header(1); }, [](W& w) { return w.CtrlS(); }}});
    // Typed into state 1, then another panel's header and back.
    cases.push_back({"typed, then another panel's header", "frequency_ramp.rta",
                     {[](W& w) { return w.ClickOn(Kind::Memo, 1); }, [](W& w) { return w.TypeText("Ramp 36"); },
                      [](W& w) { return w.ClickOn(Kind::Time, 1); }, [](W& w) { return w.TypeText("2.5"); },
                      [](W& w) { return w.Header(2); }, [](W& w) { return w.Header(1); },
                      [](W& w) { return w.CtrlS(); }}});
    return cases;
}

TEST(GuiWalkReproductions, EditsStayInTheStateTheyWereMadeIn)
{
    // Each case gets its own window and sample, so no case sees another's edits.
    for (const Reproduction& reproduction : Reproductions()) {
        SCOPED_TRACE(reproduction.name);
        WalkBench bench(reproduction.sample);
        ASSERT_NE(bench.bench.main->Test(), nullptr);
        // Seed 0 and no step count: a script uses no random choice it does not force.
        GuiWalk walk(bench.bench, 0, 0, bench.path);
        const std::string failure = walk.RunScript(reproduction.steps);
        EXPECT_TRUE(failure.empty()) << reproduction.name << ": " << failure;
    }
}

std::vector<unsigned> Seeds()
{
    // The default -1 means unset, so KOV_WALK_SEED=0 still walks seed 0 alone.
    if (const int seed = EnvironmentNumber("KOV_WALK_SEED", -1); seed >= 0)
        return {static_cast<unsigned>(seed)};
    return {1, 2, 3, 17, 101};  // 17 and 101 once found a panel selected for a state an undo took away
}

// One test per seed, named by its index in the list.
INSTANTIATE_TEST_SUITE_P(Seeds, GuiWalkTest, ::testing::ValuesIn(Seeds()));

}  // namespace
}  // namespace kov::walk
