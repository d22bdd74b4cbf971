#pragma once
// Paints the playback preview of the channel dialog; where things go comes from PlaybackPreview.h.

#include <QString>
#include <QWidget>
#include <vector>

#include "comtrade/PlaybackPreview.h"

namespace kov {

class PlaybackPreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackPreviewWidget(QWidget* parent = nullptr);

    // The channel's values in primary units, its unit and name; an empty vector clears the preview
    // and shows `note` instead.
    void SetValues(std::vector<double> values, const QString& title, const QString& unit);
    void SetNote(const QString& note);
    void SetRequest(const PreviewRequest& request);

    const PreviewGeometry& Geometry() const { return geometry_; }
    const PreviewRequest& Request() const { return request_; }
    bool HasValues() const { return !values_.empty(); }
    // The sentence under the plot: what the state plays and whether it loops or clips.
    QString Summary() const;

    QSize sizeHint() const override { return {520, 190}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Recompute();

    std::vector<double> values_;
    QString title_, unit_, note_;
    PreviewRequest request_;
    PreviewGeometry geometry_;
};

}  // namespace kov
