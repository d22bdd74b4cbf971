// The test printout: a title part with the relay configuration, then one block per printed state.

#include <QCoreApplication>
#include <algorithm>

#include "model/RTA_Test.h"
#include "print/Printouts.h"
#include "settings/QtText.h"

namespace kov::print {

namespace {

// A report section for the test printout: the title part with the relay configuration, then one
// block per state number in states_. It keeps a reference to the test, so the test must outlive
// the section.
class TestPrintout : public ReportSection {
    Q_DECLARE_TR_FUNCTIONS(Printout)

public:
    TestPrintout(const RTA_Test& test, std::vector<int> states) : test_(test), states_(std::move(states)) {}

    FooterTexts Footer() const override
    {
        return {tr("File Name:"), PathToQt(test_.FileName()), tr("Date Time:"), tr("Page")};
    }

    // The title part always comes first. Each state's continued text heads its bands on any
    // further page.
    std::vector<Block> Build(const LayoutContext& context, double width, double height) const override
    {
        std::vector<Block> blocks;
        blocks.push_back(TitlePart(context, width));
        for (int n : states_) {
            Block block = StateBlock(context, n, width, false);
            // Tables side by side that are taller than a page are printed one below the other
            // instead, row by row, so that page breaks can fall between their rows.
            if (std::any_of(block.bands.begin(), block.bands.end(), [&](const Band& band) { return band.height > height; }))
                block = StateBlock(context, n, width, true);
            block.continued = tr("State No:  %1 (continued)").arg(n);
            blocks.push_back(std::move(block));
        }
        return blocks;
    }

private:
    // The title part is a sequence of bands: the letterhead, the caption, the relay type, the
    // description one line per band, the three configuration tables side by side, and the state
    // counts.
    Block TitlePart(const LayoutContext& context, double width) const
    {
        Block block;
        block.bands.push_back(LetterheadBand(context, width));

        Band caption;
        const QString kov = tr("KOV 8130:");
        // The 6 pt added to the measured width keeps the caption apart from "KOV 8130:", which has
        // no trailing blank here.
        const double kovWidth = context.TextWidth(FontRole::Heading, kov) + context.Pt(6.0);
        // "KOV 8130:" sits on the baseline of the large title beside it.
        const double shift = context.Ascent(FontRole::Caption) - context.Ascent(FontRole::Heading);
        context.AddText(caption, FontRole::Heading, kov, 0.0, shift, kovWidth);
        context.AddText(caption, FontRole::Caption, FileNamePart(PathToQt(test_.FileName())), kovWidth, 0.0, width - kovWidth);
        caption.height += context.Pt(4.0);
        block.bands.push_back(std::move(caption));

        Band relay;
        relay.height = context.AddLabelled(relay, tr("Relay Type:    "), ToQt(test_.RelayName()), 0.0, 0.0, width) +
                       context.Pt(2.0);
        block.bands.push_back(std::move(relay));

        // The description may be long: one band per line, so that a page break may fall inside it.
        const QString descriptionLabel = tr("Description:");
        const double labelWidth = context.TextWidth(FontRole::Bold, descriptionLabel) + context.Pt(4.0);
        // Per Wrap, an empty description is one empty line, so the "Description:" label is still
        // printed.
        const QStringList lines = context.Wrap(FontRole::Body, ToQt(test_.Description()), width - labelWidth);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            Band line;
            if (i == 0)
                context.AddText(line, FontRole::Bold, descriptionLabel, 0.0, 0.0, labelWidth);
            context.AddText(line, FontRole::Body, lines[i], labelWidth, 0.0, width - labelWidth);
            // Only the last description line gets the 4 pt space that separates it from the
            // configuration.
            if (i + 1 == lines.size())
                line.height += context.Pt(4.0);
            block.bands.push_back(std::move(line));
        }

        Band configuration;
        // top is the height of the heading plus 1 pt. All three tables start at that y.
        const double top = context.AddText(configuration, FontRole::Heading, tr("Configuration: "), 0.0, 0.0, width) +
                           context.Pt(1.0);
        const double gap = context.Gap();
        // The channel table takes 44 % of the width left after two gaps, and the two label tables
        // share the rest equally. For example, width 1000 with 20 px gaps gives 422.4 px for
        // channels and 268.8 px each for the others, with outputs at x 442.4 and inputs at x
        // 731.2.
        const double channelWidth = (width - 2.0 * gap) * 0.44;
        const double labelsWidth = (width - 2.0 * gap - channelWidth) / 2.0;

        Table channels;
        channels.columns = {{tr("Channel Labels"), 1.35}, {tr("Sacel Factors"), 1.0}};
        for (int i = 1; i <= kChannelCount; ++i) {
            const QString label = ToQt(test_.ChannelLabel(i));
            // The scale factor and unit are shown only for channels that have a label.
            channels.rows.push_back({label, label.isEmpty() ? QString()
                                                            : ToQt(test_.ChannelScaleText(i)) + QStringLiteral("  ") +
                                                                  ToQt(test_.ChannelUnit(i))});
        }
        Table outputs;
        outputs.columns = {{tr("No."), 0.3, true}, {tr("Output Labels"), 1.0}};
        for (int i = 1; i <= kOutputCount; ++i)
            outputs.rows.push_back({QString::number(i), ToQt(test_.OutputLabel(i))});
        Table inputs;
        inputs.columns = {{tr("No."), 0.3, true}, {tr("Input labels"), 1.0}};
        for (int i = 1; i <= kInputCount; ++i)
            inputs.rows.push_back({QString::number(i), ToQt(test_.InputLabel(i))});

        // Merge grows the band to the tallest of the three tables, so the band's height does not
        // depend on the order of merging.
        configuration.Merge(context.TableBand(channels, channelWidth), 0.0, top);
        configuration.Merge(context.TableBand(outputs, labelsWidth), channelWidth + gap, top);
        configuration.Merge(context.TableBand(inputs, labelsWidth), channelWidth + gap + labelsWidth + gap, top);
        configuration.height += context.Pt(4.0);
        block.bands.push_back(std::move(configuration));

        Band counts;
        double y = context.AddLabelled(counts, tr("No. States in this test : "), QString::number(test_.StateCount()),
                                       0.0, 0.0, width);
        // The second count is the number of state numbers passed to this printout, not the number
        // of states in the test.
        y += context.AddLabelled(counts, tr("***  Total Number of states in this print out: "),
                                 QString::number(states_.size()), 0.0, y, width);
        counts.height = y + context.Pt(2.0);
        block.bands.push_back(std::move(counts));
        return block;
    }

    // n must name a state of the test, since the state pointer is dereferenced here. Here the
    // state number column is capped at 35 % of the width, not half.
    Block StateBlock(const LayoutContext& context, int n, double width, bool stacked) const
    {
        const RTA_State& state = *test_.State(n);
        Block block;
        const double rule = context.Pt(2.0);
        const double gap = context.Gap();

        // Header: the state number, a vertical rule, then name, time and frequencies.
        Band header;
        const QString number = tr("State No:  %1").arg(n);
        const double numberWidth = std::min(width * 0.35, context.TextWidth(FontRole::StateNumber, tr("State No:  %1").arg(255)) +
                                                                 context.Pt(4.0));
        double numberHeight = context.AddText(header, FontRole::StateNumber, number, 0.0, 0.0, numberWidth);
        const double textX = numberWidth + gap;
        const double textWidth = width - textX;
        double y = context.AddLabelled(header, tr("Description:") + QLatin1Char(' '), ToQt(state.Name()), textX, 0.0,
                                       textWidth);
        // Test time and the two frequencies share the text column in three equal thirds.
        // timeHeight is the tallest of the three, in case one of them wraps.
        const double third = textWidth / 3.0;
        const double timeHeight = std::max(
            {context.AddLabelled(header, tr("Test Time  : "), ToQt(state.MaxTimeWithUnitText()), textX, y, third),
             context.AddLabelled(header, tr("Initial Frequency:  "), tr("%1 HZ").arg(ToQt(state.InitialFrequencyText())),
                                 textX + third, y, third),
             context.AddLabelled(header, tr("Final Frequency:  "), tr("%1 HZ").arg(ToQt(state.FinalFrequencyText())),
                                 textX + 2.0 * third, y, third)});
        y = std::max(y + timeHeight, numberHeight);
        Item line;
        line.kind = Item::Kind::Line;
        line.lineWidth = rule;
        line.rect = QRectF(QPointF(numberWidth + gap / 2.0, 0.0), QPointF(numberWidth + gap / 2.0, y));
        header.items.push_back(line);
        header.height = y + context.Pt(4.0);
        block.bands.push_back(std::move(header));

        // All four tables are built before the layout is chosen, so the stacked and side-by-side
        // layouts show the same contents.
        const Table analog = AnalogTable(state);
        const Table input = InputTable(state);
        const Table contacts = ContactTable(state);
        const Table next = NextStateTable(state);
        if (stacked) {
            for (const Table* table : {&analog, &input, &contacts, &next}) {
                std::vector<Band> rows = context.TableRowBands(*table, width);
                rows.back().height += context.Pt(4.0);
                for (Band& row : rows)
                    block.bands.push_back(std::move(row));
            }
        } else {
            // The left column gets 58 % of the width less the gap. For example, width 1000 with a
            // 20 px gap gives 568.4 px and 411.6 px, and the right column starts at x 588.4.
            const double leftWidth = (width - gap) * 0.58;
            const double rightWidth = width - gap - leftWidth;
            Band first = SideBySide(context.TableBand(analog, leftWidth), context.TableBand(input, rightWidth),
                                    leftWidth + gap);
            first.height += context.Pt(4.0);
            block.bands.push_back(std::move(first));
            Band second = SideBySide(context.TableBand(contacts, leftWidth), context.TableBand(next, rightWidth),
                                     leftWidth + gap);
            block.bands.push_back(std::move(second));
        }
        // A thin rule closes the block.
        Band& last = block.bands.back();
        // The rule is drawn inside the band's extra 3 pt, raised by half its width so it is not
        // cut off at the band's edge.
        last.height += context.Pt(3.0);
        Item closing;
        closing.kind = Item::Kind::Line;
        closing.lineWidth = context.Pt(0.75);
        closing.rect = QRectF(QPointF(0.0, last.height - closing.lineWidth / 2.0),
                              QPointF(width, last.height - closing.lineWidth / 2.0));
        last.items.push_back(closing);
        return block;
    }

    // Each channel gets a row headed by its number. Without a channel setting in the state, the
    // row holds only the number. A phasor shows magnitude with unit, phase and ramp rate. A
    // COMTRADE channel shows its file name and leaves the ramp cell empty. Any other kind shows
    // only the number and label.
    Table AnalogTable(const RTA_State& state) const
    {
        Table table;
        table.title = tr("Analog Output");
        table.columns = {{tr("No."), 0.32, true},
                         {tr("Label"), 1.45},
                         {tr("Mag."), 1.0},
                         {tr("Phase (deg)"), 1.05},
                         {tr("Mag Ramp Rate"), 1.15}};
        for (int i = 1; i <= kChannelCount; ++i) {
            QStringList row{QString::number(i)};
            if (const ChannelSetting* setting = state.Channel(i)) {
                const QString unit = ToQt(test_.ChannelUnit(i));
                row << ToQt(test_.ChannelLabel(i));
                if (setting->Kind == ChannelKind::Phasor)
                    row << ToQt(state.MagnitudeText(i)) + QStringLiteral("  ") + unit << ToQt(state.PhaseText(i))
                        << tr("%1 %2 /S").arg(ToQt(state.RampText(i)), unit);
                else if (setting->Kind == ChannelKind::Comtrade)
                    row << tr("COMTRADE") << ToQt(setting->FileName) << QString();
            }
            table.rows.push_back(row);
        }
        return table;
    }

    Table InputTable(const RTA_State& state) const
    {
        Table table;
        table.title = tr("Input");
        table.columns = {{tr("No."), 0.3, true}, {tr("Label"), 1.25}, {tr("Func"), 0.8},
                         {tr("Sense Delay"), 1.05}, {tr("TOS"), 0.45, true}};
        for (int i = 1; i <= kInputCount; ++i) {
            QStringList row{QString::number(i)};
            // Without an input setting in the state, the row holds only the input number.
            if (const InputSetting* setting = state.Input(i))
                row << ToQt(test_.InputLabel(i)) << ToQt(state.InputFunctionText(i))
                    << ToQt(state.InputDelayText(i)) + QStringLiteral("  ") + ToQt(setting->ResultUnit)
                    << ToQt(state.InputTerminateText(i));
            table.rows.push_back(row);
        }
        return table;
    }

    Table ContactTable(const RTA_State& state) const
    {
        Table table;
        table.title = tr("Contact Output");
        table.headings = false;
        table.columns = {{QString(), 2.0}, {QString(), 1.0}};
        for (int i = 1; i <= kOutputCount; ++i) {
            // The label is trimmed, so an output whose label is only blanks shows no output text.
            const QString label = ToQt(test_.OutputLabel(i)).trimmed();
            table.rows.push_back({label, label.isEmpty() ? QString() : ToQt(state.OutputText(i))});
        }
        return table;
    }

    Table NextStateTable(const RTA_State& state) const
    {
        Table table;
        table.title = tr("Next State Selection");
        table.subtitle = tr("Inputs at end of State:");
        // The first three columns are headed by the labels of inputs 3, 2 and 1, in that order.
        table.columns = {{ToQt(test_.InputLabel(3)), 1.0, true},
                         {ToQt(test_.InputLabel(2)), 1.0, true},
                         {ToQt(test_.InputLabel(1)), 1.0, true},
                         {tr("Next State"), 1.0, true}};
        // Row k holds the pattern of inputs 3, 2, 1 given by the bits of k - 1 (set: closed).
        for (int k = 1; k <= kNextStateCount; ++k) {
            const int bits = k - 1;
            // For example, row k 6 has bits 5, binary 101, so inputs 3 and 1 print C and input 2
            // prints O.
            auto contact = [&](int bit) { return (bits >> bit) & 1 ? QStringLiteral("C") : QStringLiteral("O"); };
            table.rows.push_back({contact(2), contact(1), contact(0), ToQt(state.NextStateText(k))});
        }
        return table;
    }

    const RTA_Test& test_;
    std::vector<int> states_;
};

}  // namespace

std::unique_ptr<ReportSection> MakeTestPrintout(const RTA_Test& test, std::vector<int> states)
{
    return std::make_unique<TestPrintout>(test, std::move(states));
}

}  // namespace kov::print
