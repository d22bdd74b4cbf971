#pragma once
// The front panel's live phasor diagram: every labelled channel as a vector from the centre,
// currents and voltages on their own radial scales. A solid vector is what the KTU outputs; a
// dashed one is a value set on the panel that the KTU does not output (not started yet, or a live
// value it refused).

#include <QWidget>

#include <array>
#include <string>

namespace kov {

class PhasorDiagram : public QWidget {
    Q_OBJECT
public:
    struct Channel {
        bool used = false;
        std::string label;
        std::string unit;
        double magnitude = 0;  // set on the panel
        double angle = 0;
        bool applied = false;  // the KTU outputs a value for it
        double appliedMagnitude = 0;
        double appliedAngle = 0;
    };

    explicit PhasorDiagram(QWidget* parent = nullptr);

    void SetChannels(const std::array<Channel, 12>& channels);
    const std::array<Channel, 12>& Channels() const { return channels_; }
    // The frequency the KTU outputs (0: none), shown in a corner.
    void SetFrequency(double hz);

    QSize sizeHint() const override { return {300, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<Channel, 12> channels_{};
    double frequency_ = 0;
};

}  // namespace kov
