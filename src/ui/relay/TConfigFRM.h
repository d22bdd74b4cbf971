#pragma once
// The relay configuration dialog: picks the relay type a test is written for and edits the parts
// of the test's relay configuration that are not channel data (memo, output and input labels).
// The 12 channel definitions are shown read-only; they come from the relay database or the test.
//
// New-test mode offers every relay type of the database and loads its channels and the default
// labels. Edit mode shows the open test's configuration and offers only the relay types that share
// its channels. After OK the caller reads the result with GetConfiguration.

#include <QDialog>
#include <QString>
#include <functional>

#include "model/RelayConfiguration.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace kov {

class RTA_Test;
class GridDelegate;

class TConfigFRM : public QDialog {
    Q_OBJECT
public:
    enum class Mode { NewTest, Edit };

    explicit TConfigFRM(QWidget* parent = nullptr);
    ~TConfigFRM() override;

    // Set before showing. Edit mode reads `test`, which must outlive the dialog's showing.
    void SetNewTestMode();
    void SetEditMode(const RTA_Test& test);
    Mode CurrentMode() const { return mode_; }

    // The dialog's content after OK: memo, relay name, the labelled channels (unlabelled channels get
    // scale factor 0 and unit "X"), input and output labels.
    void GetConfiguration(RelayConfiguration& config) const;

    bool Changed() const { return changed_; }
    bool DuplicateFound() const { return duplicateFound_; }
    bool DetailsShown() const;

    // Tests every output label, then every input label; true (after the message) on a duplicate.
    bool TestAllLabels();

    // The controls, by the names the program knows them.
    QComboBox* RelayTypeCmb = nullptr;
    QPlainTextEdit* TestDescMemo = nullptr;
    QPushButton* DetailBtn = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* RelayCfg = nullptr;
    QWidget* InOutLbls = nullptr;
    QTableWidget* ChLblStrGrid = nullptr;
    QTableWidget* OutputStrGrid = nullptr;
    QTableWidget* InputStrGrid = nullptr;
    QPushButton* RestoreBtn = nullptr;
    QPushButton* UutBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

public slots:
    void DetailBtnClick();
    void RestoreBtnClick();
    void UutBtnClick();
    void HelpBtnClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:

    void BuildControls();
    void FitGrids();
    void FillRelayTypes(const QString& select);
    void ShowTestConfiguration();
    void SetChannelRow(int row, const std::string& label, double scale, const std::string& unit);
    void ClearChannelRow(int row);
    void RelayTypeSelected();
    void SetDetails(bool shown);
    void PageChanged(int index);

    // Label duplicates.
    QString LabelText(QTableWidget* grid, int row) const;
    bool TestRow(QTableWidget* grid, int row);
    bool CanMoveFrom(QTableWidget* grid);
    void ParkLabelGrid(QTableWidget* grid);
    void FinishEditing(QTableWidget* grid);
    void OnFocusChanged(QWidget* old, QWidget* now);
    bool LabelGridKey(QTableWidget* grid, QKeyEvent* event, bool inEditor);
    QTableWidget* GridOf(QObject* object) const;

    Mode mode_ = Mode::NewTest;
    const RTA_Test* test_ = nullptr;
    bool changed_ = false;
    bool duplicateFound_ = false;
    bool suppressMessages_ = false;
    bool loading_ = false;
    bool reporting_ = false;
    bool shown_ = false;
    int lastPage_ = -1;
    GridDelegate* outputDelegate_ = nullptr;
    GridDelegate* inputDelegate_ = nullptr;
};

// How the dialog is run modally: exec() unless a test installs its own runner, which drives the
// shown dialog and returns its result (an empty runner restores exec()).
using ConfigDialogRunner = std::function<int(TConfigFRM&)>;
void SetConfigDialogRunner(ConfigDialogRunner runner);

// "New..." of the main window: the dialog in new-test mode. True after OK, with its configuration.
bool ChooseNewTestConfiguration(QWidget* parent, RelayConfiguration& config);
// "Relay Configuration..." and the label double clicks: the dialog in edit mode for the open test.
// True after OK (with no duplicate label), with the configuration to apply.
bool EditTestConfiguration(QWidget* parent, const RTA_Test& test, RelayConfiguration& config);

}  // namespace kov
