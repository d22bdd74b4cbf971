#pragma once
// One input's operate time across runs, with the tolerance band: painted from LayoutTrend.

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

#include "records/TrendGeometry.h"

namespace kov {

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    explicit TrendPlot(QWidget* parent = nullptr);

    // times: oldest first, -1 for a run in which the input did not operate; labels: one per run.
    void SetTrend(const std::vector<double>& times, const QStringList& labels, const std::optional<ToleranceBand>& band,
                  const QString& unit, const QString& title);
    void Clear(const QString& message);

    const TrendLayout& Layout() const { return layout_; }
    const std::vector<double>& Times() const { return times_; }
    const std::optional<ToleranceBand>& Band() const { return band_; }

    QSize sizeHint() const override { return {520, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PlotArea Area() const;
    void Relayout();

    std::vector<double> times_;
    QStringList labels_;
    std::optional<ToleranceBand> band_;
    QString unit_;
    QString title_;
    QString message_;
    TrendLayout layout_;
};

}  // namespace kov
