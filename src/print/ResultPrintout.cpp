// The result printout: per printed state, what the last run reported for it.

#include <QCoreApplication>
#include <algorithm>

#include "model/RTA_Test.h"
#include "print/Printouts.h"
#include "settings/QtText.h"

namespace kov::print {

namespace {

// A report section for the result printout: the title part, then one block per state number in
// states_, built from the results the test holds for each state. It keeps a reference to the test,
// so the test must outlive the section.
class ResultPrintout : public ReportSection {
    Q_DECLARE_TR_FUNCTIONS(Printout)

public:
    ResultPrintout(const RTA_Test& test, std::vector<int> states) : test_(test), states_(std::move(states)) {}

    FooterTexts Footer() const override
    {
        // The second footer text puts the full path of the test file into "Results of %1", while
        // the title part shows only the file name.
        return {tr("File Name:"), tr("Results of %1").arg(PathToQt(test_.FileName())), tr("DateTime:"), tr("Page #: ")};
    }

    // The first block is the title part. Each state is first laid out with its tables side by
    // side. If any band of that layout is taller than the page height, the state is laid out again
    // with the tables one below the other, one band per row, so that page breaks can fall between
    // rows. For example, with a page height of 1000 px, a side-by-side band 1200 px tall switches
    // that state to the stacked layout. Each block's continued text heads its bands on any further
    // page.
    std::vector<Block> Build(const LayoutContext& context, double width, double height) const override
    {
        std::vector<Block> blocks;
        blocks.push_back(TitlePart(context, width));
        for (int n : states_) {
            Block block = StateBlock(context, n, width, false);
            if (std::any_of(block.bands.begin(), block.bands.end(), [&](const Band& band) { return band.height > height; }))
                block = StateBlock(context, n, width, true);
            block.continued = tr("State No:  %1 (continued)").arg(n);
            blocks.push_back(std::move(block));
        }
        return blocks;
    }

private:
    Block TitlePart(const LayoutContext& context, double width) const
    {
        Block block;
        block.bands.push_back(LetterheadBand(context, width));
        Band caption;
        const QString kov = tr("KOV 8130: ");
        const double kovWidth = context.TextWidth(FontRole::Heading, kov) + context.Pt(6.0);
        // Lowers "KOV 8130: " by the difference of the two ascents so it shares the baseline of
        // the larger caption. For example, a Caption ascent of 30 px and a Heading ascent of 20 px
        // draw the heading at y 10.
        const double shift = context.Ascent(FontRole::Caption) - context.Ascent(FontRole::Heading);
        context.AddText(caption, FontRole::Heading, kov, 0.0, shift, kovWidth);
        context.AddText(caption, FontRole::Caption, tr("Results of %1").arg(FileNamePart(PathToQt(test_.FileName()))), kovWidth, 0.0,
                        width - kovWidth);
        caption.height += context.Pt(6.0);
        block.bands.push_back(std::move(caption));
        return block;
    }

    // n must name a state of the test that holds a result, since both the state and its result are
    // dereferenced here. The stacked flag chooses between row-by-row bands and side-by-side table
    // bands.
    Block StateBlock(const LayoutContext& context, int n, double width, bool stacked) const
    {
        const RTA_State& state = *test_.State(n);
        const RTA_Result& result = *state.Result();
        Block block;
        const double gap = context.Gap();

        Band header;
        const double numberHeight =
            context.AddText(header, FontRole::StateNumber, tr("State No:  %1").arg(n), 0.0, 0.0, width * 0.5);
        // The width reserved for the number is measured on state 255 plus 4 pt and capped at half
        // the width, so the rule and the state name start at the same x whatever the state number
        // is.
        const double numberWidth = std::min(width * 0.5, context.TextWidth(FontRole::StateNumber, tr("State No:  %1").arg(255)) +
                                                             context.Pt(4.0));
        Item rule;
        rule.kind = Item::Kind::Line;
        rule.lineWidth = context.Pt(2.0);
        rule.rect = QRectF(QPointF(numberWidth + gap / 2.0, 0.0), QPointF(numberWidth + gap / 2.0, numberHeight));
        header.items.push_back(rule);
        context.AddText(header, FontRole::Body, ToQt(state.Name()), numberWidth + gap, (numberHeight - context.LineHeight(FontRole::Body)) / 2.0,
                        width - numberWidth - gap);
        header.height = std::max(header.height, numberHeight) + context.Pt(4.0);
        block.bands.push_back(std::move(header));

        Table levels;
        levels.title = tr("Output levels on new state");
        levels.headings = false;
        levels.columns = {{QString(), 1.3}, {QString(), 1.5}};
        // Each channel gets a row. The level is filled in only when the label is not blank after
        // trimming and the result holds that channel, so a label made of spaces shows no value.
        for (int i = 1; i <= kChannelCount; ++i) {
            const QString label = ToQt(test_.ChannelLabel(i));
            const ResultChannel* channel = result.Channel(i);
            levels.rows.push_back({label,
                                   !label.trimmed().isEmpty() && channel
                                       ? ResultChannelText(channel->Value, ToQt(channel->Unit))
                                       : QString()});
        }

        Table inputs;
        inputs.title = tr("Input");
        inputs.columns = {{tr("Label"), 1.2}, {tr("Sense Time"), 1.6}, {tr("Final State"), 0.8, true}};
        // A test with expected operations also prints each input's verdict.
        const bool judged = HasExpectations(test_);
        if (judged)
            inputs.columns.push_back({tr("Verdict"), 0.7, true});
        for (int i = 1; i <= kInputCount; ++i) {
            const QString label = ToQt(test_.InputLabel(i));
            const ResultInput* input = result.Input(i);
            QStringList row{label};
            // Without a label or without an input result, the row holds only the label.
            if (!label.isEmpty() && input)
                row << SenseTimeText(ToQt(input->TimeText), ToQt(input->Unit))
                    << (input->FinalOpen ? QStringLiteral("O") : QStringLiteral("C"));
            if (judged) {
                // Pads the row to three cells so that the verdict always falls in the fourth
                // column. For example, {label} becomes {label, "", ""} before the verdict is
                // added.
                while (row.size() < 3)
                    row << QString();
                row << ToQt(JudgeInput(state, i).KindText());
            }
            inputs.rows.push_back(row);
        }

        Table outputs;
        outputs.title = tr("Output Status");
        outputs.headings = false;
        outputs.columns = {{QString(), 0.3, true}, {QString(), 1.6}, {QString(), 0.6, true}};
        // Each output gets a row with its number. The state's output text is shown only for
        // outputs that have a label.
        for (int i = 1; i <= kOutputCount; ++i) {
            const QString label = ToQt(test_.OutputLabel(i));
            outputs.rows.push_back({QString::number(i), label,
                                    label.isEmpty() ? QString() : ToQt(state.OutputText(i))});
        }

        // Three labelled lines are stacked. y adds up the height of each line, so a value that
        // wraps pushes the lines below it further down. The unit of the state's maximum time
        // follows the total time only when that unit is not empty.
        Band totals;
        double y = 0.0;
        const QString unit = ToQt(state.MaxTime().Unit);
        y += context.AddLabelled(totals, tr("Total State Time:") + QLatin1Char(' '),
                                 FixedTwo(result.Time) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit), 0.0, y,
                                 width);
        y += context.AddLabelled(totals, tr("Final Frequency:") + QLatin1Char(' '), tr("%1  HZ").arg(FixedTwo(result.FinalFrequency)),
                                 0.0, y, width);
        y += context.AddLabelled(totals, tr("Next State:") + QLatin1Char(' '), QString::number(result.NextState), 0.0, y,
                                 width);
        totals.height = y;

        // Stacked layout: each table becomes row bands, with 4 pt added under its last band, and
        // the totals come last as one band.
        if (stacked) {
            for (const Table* table : {&levels, &inputs, &outputs}) {
                std::vector<Band> rows = context.TableRowBands(*table, width);
                rows.back().height += context.Pt(4.0);
                for (Band& row : rows)
                    block.bands.push_back(std::move(row));
            }
            block.bands.push_back(std::move(totals));
        } else {
            // Splits the width, less the gap, into two equal columns. For example, a width of 800
            // px with a 20 px gap gives 390 px columns, and the right column starts at x 410.
            const double leftWidth = (width - gap) * 0.5;
            const double rightWidth = width - gap - leftWidth;
            Band first = SideBySide(context.TableBand(levels, leftWidth), context.TableBand(inputs, rightWidth),
                                    leftWidth + gap);
            first.height += context.Pt(4.0);
            block.bands.push_back(std::move(first));
            Band totalsRight;
            // Moves the totals down by one Heading line plus 1 pt, near the height of the title of
            // the outputs table beside them.
            totalsRight.Merge(totals, 0.0, context.LineHeight(FontRole::Heading) + context.Pt(1.0));
            block.bands.push_back(SideBySide(context.TableBand(outputs, leftWidth), totalsRight, leftWidth + gap));
        }
        // The last band, whichever layout made it, gets 3 pt more height and a 0.75 pt rule at its
        // bottom. The rule is raised by half its width so the whole stroke lies inside the band.
        Band& last = block.bands.back();
        last.height += context.Pt(3.0);
        Item closing;
        closing.kind = Item::Kind::Line;
        closing.lineWidth = context.Pt(0.75);
        closing.rect = QRectF(QPointF(0.0, last.height - closing.lineWidth / 2.0),
                              QPointF(width, last.height - closing.lineWidth / 2.0));
        last.items.push_back(closing);
        return block;
    }

    const RTA_Test& test_;
    std::vector<int> states_;
};

}  // namespace

std::unique_ptr<ReportSection> MakeResultPrintout(const RTA_Test& test, std::vector<int> states)
{
    return std::make_unique<ResultPrintout>(test, std::move(states));
}

// Adds up to three sections, always in the order state descriptions, results, timeline, each only
// when its selection flag is set. With no flag set, the document has no sections.
ReportDocument BuildReport(const RTA_Test& test, const ReportSelection& selection, QDateTime printedAt)
{
    ReportDocument document(std::move(printedAt));
    if (selection.stateDescriptions)
        document.AddSection(MakeTestPrintout(test, TestPrintoutStates(test, selection)));
    if (selection.results)
        document.AddSection(MakeResultPrintout(test, ResultPrintoutStates(test, selection)));
    if (selection.timeline)
        document.AddSection(MakeTimelinePrintout(test));
    return document;
}

// The "Results of" title is used only when results are printed without state descriptions. The
// "Printout" context matches the one the section classes declare for tr().
QString ReportTitle(const RTA_Test& test, const ReportSelection& selection)
{
    const QString name = FileNamePart(PathToQt(test.FileName()));
    if (!selection.stateDescriptions && selection.results)
        return QCoreApplication::translate("Printout", "KOV 8130: Results of %1").arg(name);
    return QCoreApplication::translate("Printout", "KOV 8130: %1").arg(name);
}

}  // namespace kov::print
