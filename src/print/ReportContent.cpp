/*
 * Chooses which states each printout shows and formats the short texts of the result printout's
 * cells. The state lists come from the selection and the test's states, and the text helpers
 * depend only on their arguments.
 */
#include "print/ReportContent.h"

#include <algorithm>
#include <cstdio>

#include "model/RTA_Test.h"

namespace kov::print {

std::vector<int> TestPrintoutStates(const RTA_Test& test, const ReportSelection& selection)
{
    std::vector<int> states;
    if (selection.allStates) {
        for (int n = 1; n <= test.StateCount(); ++n)
            states.push_back(n);
    } else {
        for (int n : selection.chosenStates)
            if (test.State(n))
                states.push_back(n);
    }
    return states;
}

std::vector<int> ResultPrintoutStates(const RTA_Test& test, const ReportSelection& selection)
{
    std::vector<int> states;
    if (!selection.allStates) {
        for (int n : selection.chosenStates)
            if (const RTA_State* state = test.State(n); state && state->Result())
                states.push_back(n);
        return states;
    }
    // Indexed by state number, so slot 0 stays unused.
    std::vector<bool> printed(static_cast<std::size_t>(test.StateCount()) + 1, false);
    int candidate = 1;
    while (true) {
        const RTA_State* state = test.State(candidate);
        // The flag is read only after State has returned a state with a result. The walk stops at
        // the first repeat, so a run that cycles 1, 2, 1 gives [1, 2].
        if (!state || !state->Result() || printed[static_cast<std::size_t>(candidate)])
            break;
        printed[static_cast<std::size_t>(candidate)] = true;
        states.push_back(candidate);
        if (candidate == test.StateCount())
            break;
        candidate = state->Result()->NextState;
    }
    return states;
}

bool AnyStateHasResult(const RTA_Test& test)
{
    for (int n = 1; n <= test.StateCount(); ++n)
        if (test.State(n)->Result())
            return true;
    return false;
}

QString SenseTimeText(const QString& timeText, const QString& unit)
{
    // Example: "12.5" with "ms" gives "12.5  ms". A 20-character time keeps only its first 18
    // characters before the unit.
    return ((timeText + QStringLiteral("  ")).left(18) + unit).left(23);
}

QString ResultChannelText(double value, const QString& unit)
{
    char number[64];
    std::snprintf(number, sizeof number, "%.15g", value);
    return QString::fromLatin1(number) + QStringLiteral("  ") + unit;
}

QString FixedTwo(double value)
{
    char number[512];
    // 512 bytes hold even the largest double in fixed notation, which runs to about 310
    // characters.
    std::snprintf(number, sizeof number, "%.2f", value);
    return QString::fromLatin1(number);
}

QString FileNamePart(const QString& path)
{
    // With no separator both searches give -1 and the whole path comes back; "C:\tests/relay.rta"
    // gives "relay.rta".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

std::vector<int> ListOrder(std::vector<int> states, int stateCount)
{
    std::erase_if(states, [&](int n) { return n < 1 || n > stateCount; });
    // unique removes only adjacent repeats, so the sort must come first.
    std::sort(states.begin(), states.end());
    states.erase(std::unique(states.begin(), states.end()), states.end());
    return states;
}

}  // namespace kov::print
