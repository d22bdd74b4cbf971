#pragma once
// What the communication window and the main window show of a download or run. The link tells its
// observers; it never reaches into a window. Every call comes on the thread that owns the link.

#include <cstdint>
#include <string>

namespace kov {

enum class IndicatorColour { ButtonFace, Yellow, Aqua, Fuchsia, Lime, Red };

class CommObserver {
public:
    virtual ~CommObserver() = default;

    // Communication window.
    virtual void CaptionChanged(const std::string& /*caption*/) {}
    virtual void DownloadPanelShown() {}  // reset: empty step text, progress 0, protocol and bar hidden, window shown
    virtual void DownloadStepChanged(const std::string& /*text*/) {}  // lblDLStatus
    virtual void ProtocolShown(const std::string& /*name*/) {}        // lblProtocol and the progress bar shown
    virtual void ProgressChanged(int /*percent*/) {}
    virtual void RunDisplayReset() {}  // state and time empty, result list cleared, indicators off
    virtual void RunPanelShown() {}
    virtual void WindowHidden() {}
    virtual void StateShown(int /*stateNumber*/) {}                 // lblState
    virtual void TimeShown(const std::string& /*text*/) {}          // lblTime, "%9.3f S"
    // A run line that carries both a state number and a test time (ticks of 100 us), after the
    // two calls above: the state and the time it reported, together, one call per line.
    virtual void StateLineShown(int /*stateNumber*/, std::uint32_t /*ticks*/) {}
    // Sense input 1..6 lit (red, white font) or back to button face with black font. With the front
    // panel open these are its "Sense Input Status" indicators.
    virtual void InputIndicatorChanged(int /*input*/, bool /*lit*/) {}
    virtual void ResultLineAdded(const std::string& /*line*/) {}
    virtual void ResultLinesCleared() {}

    // Main window.
    virtual void StatusIndicatorChanged(const std::string& /*text*/, IndicatorColour /*colour*/) {}  // pnlStatusIndicator
    virtual void FirmwareShown(const std::string& /*text*/) {}  // pnlKTUVersion
    virtual void TestStatusButtonPressed(bool /*pressed*/) {}

    // Messages the link shows itself: the transfer's own error ("APD Com Error: " and a number),
    // the hazardous-voltage warning (the window beeps, then shows it), and a port that cannot be closed.
    virtual void TransferErrorShown(const std::string& /*text*/) {}
    virtual void HazardWarningShown(const std::string& /*text*/) {}
    virtual void PortCloseFailed(const std::string& /*text*/) {}

    // Front panel: a result line arrived while it is open.
    virtual void FrontPanelRunningMarkAdvanced() {}

    // An idle moment of the link (after the pending transfer cancel); the main window starts the
    // next run of a series here and refreshes its count panels.
    virtual void IdleMoment() {}

    // Traffic, for logs and live views.
    virtual void CommandSent(const std::string& /*bytes*/) {}
    virtual void LineReceived(const std::string& /*line*/) {}
};

}  // namespace kov
