/*
 * Turns the model's verdicts into table cells and a status line: ShowInputVerdicts writes one
 * read-only cell per sense input with the short kind text, the full reason as a tooltip and a
 * green or red background, and RunVerdictText condenses JudgeRun's counts into the line that
 * RefreshRunVerdict colours by searching it for FAIL.
 */
#include "ui/verdicts/VerdictView.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QTableWidget>

#include "model/Expectation.h"
#include "model/RTA_Test.h"
#include "ui/common/QtText.h"

namespace kov {

void ShowInputVerdicts(QTableWidget* grid, int column, const RTA_Test& test, int stateNumber) {
    const RTA_State* state = test.State(stateNumber);
    // Stops at kInputCount or the grid's row count, whichever is smaller; if the state does not
    // exist, every row gets a default verdict.
    for (int i = 1; i <= kInputCount && i <= grid->rowCount(); ++i) {
        QTableWidgetItem* cell = grid->item(i - 1, column);
        if (!cell) {
            cell = new QTableWidgetItem;
            // Only newly made cells are set read-only; existing cells keep their flags.
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            grid->setItem(i - 1, column, cell);
        }
        const InputVerdict verdict = state ? JudgeInput(*state, i) : InputVerdict{};
        cell->setText(ToQt(verdict.KindText()));
        cell->setToolTip(ToQt(verdict.Text()));
        switch (verdict.Kind) {
            case VerdictKind::Pass:
                cell->setBackground(QColor(0xc8, 0xf0, 0xc8));
                break;
            case VerdictKind::Fail:
                cell->setBackground(QColor(0xf8, 0xc0, 0xc0));
                break;
            case VerdictKind::NotAssessed:
                // An empty brush clears a colour left by an earlier pass or fail.
                cell->setBackground(QBrush());
                break;
        }
    }
}

QString RunVerdictText(const RTA_Test& test) {
    const RunVerdict run = JudgeRun(test);
    switch (run.Overall()) {
        case VerdictKind::Pass:
            return QCoreApplication::translate("kov::VerdictView", "Verdict: PASS (%1 passed)").arg(run.Passed);
        case VerdictKind::Fail:
            return QCoreApplication::translate("kov::VerdictView", "Verdict: FAIL (%1 of %2 failed)")
                .arg(QString::number(run.Failed), QString::number(run.Passed + run.Failed));
        // When nothing was judged, control falls through to the empty string, which keeps the
        // status-bar panel hidden.
        case VerdictKind::NotAssessed:
            break;
    }
    return {};
}

}  // namespace kov
