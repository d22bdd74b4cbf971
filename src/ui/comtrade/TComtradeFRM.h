#pragma once
// The COMTRADE channel dialog: binds test channels of the selected state to analog channels of
// COMTRADE records (record, channel, first sample, scale correction), keeps a default record from one
// use to the next, previews what a channel will play, and imports records of forms the KTU cannot
// play as they are. The state changes only on OK, channel by channel, through ParseChannel.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comtrade/ComtradeReader.h"
#include "ui/comtrade/TComCfgFRM.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kov {

class RTA_Test;
class RTA_State;
class PlaybackPreviewWidget;

class TComtradeFRM : public QDialog {
    Q_OBJECT
public:
    // What the main window does with a channel that became a COMTRADE playback: write its cells.
    using SetCellsFunction = std::function<void(int channel, const QString& magnitude, const QString& ramp,
                                                const QString& phase)>;

    explicit TComtradeFRM(QWidget* parent = nullptr);
    ~TComtradeFRM() override;

    // Opens the dialog on state `stateNumber` of test, starting at `startChannel`: labels, position,
    // default record, working entries, the current channel shown. recordFolder: the test's folder,
    // where relative record names are also looked for.
    void Open(RTA_Test& test, int stateNumber, int startChannel, const std::string& recordFolder,
              SetCellsFunction setCells);

    // One test channel's working entry.
    struct Entry {
        QString path;        // record path without extension; empty: not a COMTRADE channel here
        int channel = 0;     // analog channel of the record
        int start = 1;       // first sample played
        double correction = 1.0;
        double rate = -1.0;  // the record's sample rate
    };
    const Entry& WorkingEntry(int channel) const { return entries_.at(static_cast<std::size_t>(channel - 1)); }
    int CurrentChannel() const { return current_; }
    const QString& CurrentRecord() const { return currentRecord_; }
    const QString& DefaultRecord() const { return defaultRecord_; }
    bool Modified() const { return modified_; }
    bool OkPressed() const { return okPressed_; }
    TComCfgFRM* Viewer() const { return viewer_; }
    PlaybackPreviewWidget* Preview() const { return preview_; }
    // The record the last choice picked that the KTU cannot play as it is (offered for import).
    const QString& ImportCandidate() const { return importCandidate_; }

    // The smallest valid scale correction for the current record and the list's channel: 1.0 when
    // there is no record or no channel; nothing when the channel's scaling is not a number.
    std::optional<double> CurrentMinScaleCorrection() const;

    // Controls, by the names the program knows them.
    std::array<QRadioButton*, 12> ChRBtn{};
    QLineEdit* DFnameEdit = nullptr;
    QPushButton* DFnameBtn = nullptr;
    QLineEdit* FNameEdit = nullptr;
    QPushButton* FNameBtn = nullptr;
    QPushButton* ViewBtn = nullptr;
    QPushButton* RestoreBtn = nullptr;
    QPushButton* ImportBtn = nullptr;
    QComboBox* ChNoCmb = nullptr;
    QLineEdit* InitSampEdit = nullptr;
    QLineEdit* ScaleCorrEdit = nullptr;
    QLineEdit* Edit1 = nullptr;  // "End Sample No.", hidden
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

public slots:
    void ChRBtnClick(int channel);
    void FNameBtnClick();
    void DFnameBtnClick();
    void ViewBtnClick();
    void RestoreBtnClick();
    void ImportBtnClick();
    void ChNoCmbChange();
    void OKBtnClick();
    void HelpBtnClick();
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void MarkButton(int channel);
    void ShowChannel(bool askKeepScale);
    void ShowRecordName(const QString& recordPath);
    void RecordChanged();
    void ApplyEnabling();
    bool CheckChosenFile(const QString& fileName, double& rate);
    bool RatesAgree(const QString& recordPath, double rate);
    bool CheckCurrentChannel();
    void TakeCurrentChannel();
    bool BoxesDifferFromEntry() const;
    int SelectedChannelNumber() const;
    void SelectListChannel(int channel);
    std::vector<std::string> ConfigLines(const QString& recordPath) const;
    double ScaleFactor(int channel) const;
    bool OfferImport(const QString& fileName);
    void UpdatePreview();
    // The base name (upper case) and the record path of a chosen file.
    static QString BaseName(const QString& fileName);
    static QString RecordPath(const QString& fileName);

    RTA_Test* test_ = nullptr;
    RTA_State* state_ = nullptr;
    int stateNumber_ = 0;
    std::string recordFolder_;
    SetCellsFunction setCells_;
    std::array<Entry, 12> entries_{};
    int current_ = 1;
    QString currentRecord_;
    QString defaultRecord_;
    double defaultRate_ = 0.0;
    QString importCandidate_;
    bool modified_ = false;
    bool okPressed_ = false;
    bool stateTimeWarned_ = false;
    bool markingButton_ = false;
    QPointer<TComCfgFRM> viewer_;
    PlaybackPreviewWidget* preview_ = nullptr;
    QLabel* previewNote_ = nullptr;
    // The .dat of the previewed record, read once per record.
    QString previewRecord_;
    ComtradeLines previewLines_;
};

// How the main window runs the dialog; tests install their own runner to drive it offscreen.
using ComtradeDialogRunner = std::function<int(TComtradeFRM&)>;
void SetComtradeDialogRunner(ComtradeDialogRunner runner);

// Creates the dialog with its caption "Define COMTRADE Channel---- State No. n", opens and runs it.
void ShowComtradeDialog(QWidget* parent, RTA_Test& test, int stateNumber, int startChannel,
                        const std::string& recordFolder, TComtradeFRM::SetCellsFunction setCells);

}  // namespace kov
