#pragma once
// What the printouts say, apart from where it goes on the page: which states are printed, in which
// order, and the texts of the result printout's cells.

#include <QString>
#include <vector>

namespace kov {
class RTA_Test;
}

namespace kov::print {

// What the print selection dialog (or the command line) asks for.
struct ReportSelection {
    bool allStates = true;          // all states, else chosenStates
    std::vector<int> chosenStates;  // state numbers in the order they are printed
    bool stateDescriptions = true;  // the test printout
    bool results = false;           // the result printout
    bool timeline = false;          // the sequence timeline page(s)
};

// The states the test printout shows: 1 to the number of states, or the chosen ones that exist.
std::vector<int> TestPrintoutStates(const RTA_Test& test, const ReportSelection& selection);

// The states the result printout shows, each with a result.
// All states: the path of the last run from state 1 along each result's next state. The walk ends
// at the state whose number is the number of states, at a next state of 0, at a number that is no
// state of the test, at a state without a result, and at a state already printed (a test that loops
// between states prints each state of the loop once).
// Chosen states: those that have a result, in the order chosen.
std::vector<int> ResultPrintoutStates(const RTA_Test& test, const ReportSelection& selection);

// True when some state of the test holds a result.
bool AnyStateHasResult(const RTA_Test& test);

// A sense time cell: the time text and two blanks cut to 18 characters, then the unit, the whole cut
// to 23 characters.
QString SenseTimeText(const QString& timeText, const QString& unit);

// A channel value of the result printout: general format with up to 15 significant digits, two
// blanks and the unit ("%g  %s").
QString ResultChannelText(double value, const QString& unit);

// Fixed notation with two decimals ("%.2f").
QString FixedTwo(double value);

// The file name part of a path (after the last '/' or '\').
QString FileNamePart(const QString& path);

// The chosen states as the selection list gives them: ascending, each once, only 1..count.
std::vector<int> ListOrder(std::vector<int> states, int stateCount);

}  // namespace kov::print
