// The COMTRADE channel dialog.

#include "ui/comtrade/TComtradeFRM.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "comtrade/ChannelDialogRules.h"
#include "comtrade/ComtradeImport.h"
#include "comtrade/PlaybackPreview.h"
#include "comtrade/RecordFiles.h"
#include "model/Messages.h"
#include "model/RTA_Test.h"
#include "model/Text.h"
#include "settings/Settings.h"
#include "settings/SettingsStore.h"
#include "ui/comtrade/PlaybackPreviewWidget.h"
#include "ui/comtrade/TComCfgFRM.h"
#include "ui/common/FormPosition.h"
#include "ui/common/Prompt.h"
#include "ui/help/HelpViewer.h"
#include "ui/common/QtText.h"

namespace kov {
namespace {

// This window's section ("Left" and "Top" are kept by the form position).
const QString kSection = settings::section::ComtradeWindow;

// Filters are "description|pattern" pairs. QT_TRANSLATE_NOOP only marks them, and tr() translates
// them where they are used. The single-file form belongs in the record choice only; the default
// file uses this one.
const char* const kFileFilter =
    QT_TRANSLATE_NOOP("kov::TComtradeFRM", "Comtrade files(*.dat *.cfg)|*.dat; *.cfg|All files ( *.*)|*.*");
// The same with the single-file form, which the import reads.
const char* const kFileFilterWithCff =
    QT_TRANSLATE_NOOP("kov::TComtradeFRM", "Comtrade files(*.dat *.cfg *.cff)|*.dat; *.cfg; *.cff|All files ( *.*)|*.*");

QString Message(MessageId id, const std::vector<MessageArgument>& arguments = {})
{
    // Without arguments, the message text is loaded as is; otherwise it is formatted with the
    // arguments.
    return ToQt(arguments.empty() ? LoadMessage(id) : FormatMessage(id, arguments));
}

// Where the open-file dialog starts when no record is shown.
QString InitialFolder()
{
    // An empty stored folder falls back to the program directory.
    const QString folder = SettingsStore().Read(settings::comtrade_window::InitDir);
    return folder.isEmpty() ? ProgramDirectory() : folder;
}

ComtradeDialogRunner& Runner()
{
    // One function-local runner is shared by every dialog. It stays empty until
    // SetComtradeDialogRunner fills it, and while empty, ShowComtradeDialog calls exec.
    static ComtradeDialogRunner runner;
    return runner;
}

}  // namespace

TComtradeFRM::TComtradeFRM(QWidget* parent) : QDialog(parent)
{
    setObjectName(kSection);
    setWindowTitle(tr("Define COMTRADE Channel"));
    // Controls are built once here; Open fills them for a given test and state.
    BuildControls();
}

TComtradeFRM::~TComtradeFRM()
{
    if (viewer_)
        viewer_->close();
}

void TComtradeFRM::BuildControls()
{
    auto* top = new QVBoxLayout(this);

    auto* channels = new QGroupBox(tr("Channels"), this);
    channels->setObjectName(QStringLiteral("ChannelsGrp"));
    auto* channelGrid = new QGridLayout(channels);
    auto* group = new QButtonGroup(this);
    // Twelve radio buttons with ids 1 to 12, one more than their array index, laid out in two rows
    // of six. idClicked hands the 1-based channel to ChRBtnClick.
    for (int i = 0; i < 12; ++i) {
        ChRBtn[static_cast<std::size_t>(i)] = new QRadioButton(channels);
        ChRBtn[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("ChRBtn%1").arg(i + 1));
        group->addButton(ChRBtn[static_cast<std::size_t>(i)], i + 1);
        channelGrid->addWidget(ChRBtn[static_cast<std::size_t>(i)], i / 6, i % 6);
    }
    connect(group, &QButtonGroup::idClicked, this, &TComtradeFRM::ChRBtnClick);
    top->addWidget(channels);

    auto* defaultRow = new QHBoxLayout;
    defaultRow->addWidget(new QLabel(tr("Default comtrade File:"), this));
    DFnameEdit = new QLineEdit(this);
    DFnameEdit->setObjectName(QStringLiteral("DFnameEdit"));
    DFnameEdit->setReadOnly(true);
    defaultRow->addWidget(DFnameEdit, 1);
    DFnameBtn = new QPushButton(QStringLiteral("..."), this);
    DFnameBtn->setObjectName(QStringLiteral("DFnameBtn"));
    DFnameBtn->setFixedWidth(32);
    defaultRow->addWidget(DFnameBtn);
    top->addLayout(defaultRow);

    auto* frame = new QGroupBox(tr("Comtrade Channel Definition"), this);
    frame->setObjectName(QStringLiteral("DefinitionGrp"));
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(tr("Comtrade File"), frame), 0, 0);
    FNameEdit = new QLineEdit(frame);
    FNameEdit->setObjectName(QStringLiteral("FNameEdit"));
    FNameEdit->setReadOnly(true);
    grid->addWidget(FNameEdit, 0, 1, 1, 2);
    FNameBtn = new QPushButton(QStringLiteral("..."), frame);
    FNameBtn->setObjectName(QStringLiteral("FNameBtn"));
    FNameBtn->setFixedWidth(32);
    grid->addWidget(FNameBtn, 0, 3);

    auto* buttons = new QHBoxLayout;
    ViewBtn = new QPushButton(tr("Vew Configuration File"), frame);
    ViewBtn->setObjectName(QStringLiteral("ViewBtn"));
    RestoreBtn = new QPushButton(tr("Use Default File"), frame);
    RestoreBtn->setObjectName(QStringLiteral("RestoreBtn"));
    ImportBtn = new QPushButton(tr("Import\u2026"), frame);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    ImportBtn->setToolTip(tr("Write a copy of the chosen record that the KTU plays (1991 layout, ASCII data, one rate "
                             "of 100 to 4000 per second)"));
    buttons->addWidget(ViewBtn);
    buttons->addWidget(RestoreBtn);
    buttons->addWidget(ImportBtn);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 0, 1, 4);

    auto* channelLabel = new QLabel(tr("Comtrade &Channel"), frame);
    ChNoCmb = new QComboBox(frame);
    ChNoCmb->setObjectName(QStringLiteral("ChNoCmb"));
    ChNoCmb->setMinimumContentsLength(28);
    channelLabel->setBuddy(ChNoCmb);
    grid->addWidget(channelLabel, 2, 0);
    grid->addWidget(ChNoCmb, 2, 1, 1, 3);

    auto* startLabel = new QLabel(tr("&Init. Sample No."), frame);
    InitSampEdit = new QLineEdit(QStringLiteral("1"), frame);
    InitSampEdit->setObjectName(QStringLiteral("InitSampEdit"));
    startLabel->setBuddy(InitSampEdit);
    grid->addWidget(startLabel, 3, 0);
    grid->addWidget(InitSampEdit, 3, 1);
    auto* scaleLabel = new QLabel(tr("&Scale factor"), frame);
    ScaleCorrEdit = new QLineEdit(QStringLiteral("1.0"), frame);
    ScaleCorrEdit->setObjectName(QStringLiteral("ScaleCorrEdit"));
    scaleLabel->setBuddy(ScaleCorrEdit);
    grid->addWidget(scaleLabel, 4, 0);
    grid->addWidget(ScaleCorrEdit, 4, 1);
    auto* endLabel = new QLabel(tr("End Sample No."), frame);
    Edit1 = new QLineEdit(QStringLiteral("1"), frame);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    endLabel->hide();
    Edit1->hide();

    // The preview spans all four grid columns, and the label below shows its Summary.
    preview_ = new PlaybackPreviewWidget(frame);
    grid->addWidget(preview_, 5, 0, 1, 4);
    previewNote_ = new QLabel(frame);
    previewNote_->setObjectName(QStringLiteral("PreviewLbl"));
    previewNote_->setWordWrap(true);
    grid->addWidget(previewNote_, 6, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    top->addWidget(frame, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    OKBtn = new QPushButton(tr("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(tr("&Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    for (QPushButton* button : {OKBtn, CancelBtn, HelpBtn}) {
        // With autoDefault off, Enter never picks Cancel or Help; OK stays the default button.
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    OKBtn->setDefault(true);
    top->addLayout(bottom);

    connect(FNameBtn, &QPushButton::clicked, this, &TComtradeFRM::FNameBtnClick);
    connect(DFnameBtn, &QPushButton::clicked, this, &TComtradeFRM::DFnameBtnClick);
    connect(ViewBtn, &QPushButton::clicked, this, &TComtradeFRM::ViewBtnClick);
    connect(RestoreBtn, &QPushButton::clicked, this, &TComtradeFRM::RestoreBtnClick);
    connect(ImportBtn, &QPushButton::clicked, this, &TComtradeFRM::ImportBtnClick);
    connect(ChNoCmb, &QComboBox::currentIndexChanged, this, &TComtradeFRM::ChNoCmbChange);
    connect(OKBtn, &QPushButton::clicked, this, &TComtradeFRM::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TComtradeFRM::HelpBtnClick);
    // Changing the record name reloads the channel list. Edits of the start or the correction only
    // redraw the preview.
    connect(FNameEdit, &QLineEdit::textChanged, this, [this] { RecordChanged(); });
    connect(InitSampEdit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    connect(ScaleCorrEdit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
    for (QLineEdit* edit : {InitSampEdit, ScaleCorrEdit, FNameEdit})
        edit->installEventFilter(this);
    resize(640, 620);
}

// ---- Opening ----

void TComtradeFRM::Open(RTA_Test& test, int stateNumber, int startChannel, const std::string& recordFolder,
                        SetCellsFunction setCells)
{
    // Open must run before the dialog is shown. It keeps a pointer to the test, and state_ may be
    // null; the later steps check it.
    test_ = &test;
    stateNumber_ = stateNumber;
    state_ = test.State(stateNumber);
    recordFolder_ = recordFolder;
    setCells_ = std::move(setCells);

    // Channels without a label are disabled, so they cannot be chosen.
    for (int i = 1; i <= 12; ++i) {
        const QString label = ToQt(test.ChannelLabel(i));
        ChRBtn[static_cast<std::size_t>(i - 1)]->setText(label);
        ChRBtn[static_cast<std::size_t>(i - 1)]->setEnabled(!label.isEmpty());
    }

    RestoreFormPosition(*this, kSection);
    DFnameEdit->setText(SettingsStore().Read(settings::comtrade_window::DefaultFile));
    defaultRecord_ = DFnameEdit->text();
    if (!defaultRecord_.isEmpty()) {
        double rate = 0.0;
        // A stored default record that fails CheckChosenFile, which shows its own message, is
        // dropped together with its rate.
        if (CheckChosenFile(defaultRecord_ + QStringLiteral(".cfg"), rate)) {
            defaultRate_ = rate;
        } else {
            DFnameEdit->clear();
            defaultRecord_.clear();
            defaultRate_ = 0.0;
        }
    }

    current_ = 0;
    // Picks the requested channel if it is enabled, else the first enabled one, else 1. For
    // example, a request for an unlabelled 3 with 1 and 2 labelled gives 1.
    if (startChannel >= 1 && startChannel <= 12 && ChRBtn[static_cast<std::size_t>(startChannel - 1)]->isEnabled())
        current_ = startChannel;
    for (int i = 1; i <= 12 && current_ == 0; ++i)
        if (ChRBtn[static_cast<std::size_t>(i - 1)]->isEnabled())
            current_ = i;
    if (current_ == 0)
        current_ = 1;
    MarkButton(current_);

    // entries_ is a snapshot of the state's COMTRADE channels; other kinds get an empty Entry.
    // Edits stay here until OK writes them to the state.
    for (int i = 1; i <= 12; ++i) {
        Entry entry;
        if (const ChannelSetting* setting = state_ ? state_->Channel(i) : nullptr;
            setting && setting->Kind == ChannelKind::Comtrade) {
            entry.path = PathToQt(setting->FileName);
            entry.channel = setting->ComtradeChannel;
            entry.start = setting->StartSample;
            entry.correction = setting->ScaleCorrection;
            entry.rate = setting->SampleRate;
        }
        entries_[static_cast<std::size_t>(i - 1)] = entry;
    }
    modified_ = false;
    ShowChannel(true);
}

void TComtradeFRM::MarkButton(int channel)
{
    // The flag lets ChRBtnClick ignore any click signal raised while the button is set from code.
    markingButton_ = true;
    ChRBtn[static_cast<std::size_t>(channel - 1)]->setChecked(true);
    markingButton_ = false;
}

// ---- Showing a channel ----

QString TComtradeFRM::BaseName(const QString& fileName)
{
    // The file name without its extension. (A name such as "2026.12.15 feeder.cfg" keeps its dots:
    // cutting at the first one would name a record that does not exist.)
    return QFileInfo(fileName).completeBaseName().toUpper();
}

QString TComtradeFRM::RecordPath(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString folder = info.path();
    return folder == QLatin1String(".") && !fileName.startsWith(QLatin1String("./")) ? BaseName(fileName)
                                                                                      : QDir(folder).filePath(BaseName(fileName));
}

void TComtradeFRM::ShowRecordName(const QString& recordPath)
{
    // Only the last part is shown: "/data/FEEDER" appears as "FEEDER".
    const QString name = recordPath.isEmpty() ? QString() : QFileInfo(recordPath).fileName();
    // Setting the same text raises no textChanged, so the list is reloaded directly.
    if (FNameEdit->text() == name)
        RecordChanged();  // another folder may hold a record of the same name
    else
        FNameEdit->setText(name);
}

// The record name goes first, because it reloads the channel list and ChNoCmbChange proposes a
// correction. Then the list channel, the start and the correction are set. Answering Yes keeps the
// box as the list selection left it; No, or no question at all, writes the stored correction, for
// example 1.5 as "1.5000".
void TComtradeFRM::ShowChannel(bool askKeepScale)
{
    const Entry& entry = entries_[static_cast<std::size_t>(current_ - 1)];
    currentRecord_ = entry.path;
    if (!currentRecord_.isEmpty()) {
        ShowRecordName(currentRecord_);
        SelectListChannel(entry.channel);
        InitSampEdit->setText(QString::number(entry.start));
        const QString correction = QString::asprintf("%.4f", entry.correction);
        if (!askKeepScale || CurrentPrompt().Ask(this, tr("Keep Existing Scale Factor?"), Prompt::Icon::Question,
                                                 Prompt::Buttons::YesNo) == Prompt::Answer::No)
            ScaleCorrEdit->setText(correction);
    } else {
        // Without a record, the boxes return to a correction of 1.0, the first list item and
        // sample 1.
        ShowRecordName(QString());
        ScaleCorrEdit->setText(QStringLiteral("1.0"));
        if (ChNoCmb->count() > 0)
            ChNoCmb->setCurrentIndex(0);
        InitSampEdit->setText(QStringLiteral("1"));
    }
    ApplyEnabling();
    UpdatePreview();
}

void TComtradeFRM::SelectListChannel(int channel)
{
    // When no item matches, index 0 is chosen. The index is set only when it differs, so
    // ChNoCmbChange does not fire without a change.
    int index = 0;
    for (int i = 0; i < ChNoCmb->count(); ++i)
        if (ItemChannelNumber(FromQt(ChNoCmb->itemText(i))) == channel) {
            index = i;
            break;
        }
    if (ChNoCmb->count() > 0 && ChNoCmb->currentIndex() != index)
        ChNoCmb->setCurrentIndex(index);
}

std::vector<std::string> TComtradeFRM::ConfigLines(const QString& recordPath) const
{
    const std::string path = FindRecordFile(PathFromQt(recordPath), "CFG", recordFolder_);
    std::string text;
    // An empty vector means the .cfg file was not found or not read, and callers treat it as "no
    // lines".
    if (path.empty() || comtrade_detail::ReadRecordFile(path, kMaxComtradeConfigSize, text) != 0)
        return {};
    return SplitLines(text);
}

void TComtradeFRM::RecordChanged()
{
    // The blocker keeps clear and addItem from firing ChNoCmbChange once per item; it is called
    // once below. The list comes from currentRecord_, not from the box, so callers set
    // currentRecord_ before changing the name.
    const QSignalBlocker blocker(ChNoCmb);
    ChNoCmb->clear();
    if (!FNameEdit->text().trimmed().isEmpty())
        for (const std::string& item : ChannelListItems(ConfigLines(currentRecord_)))
            ChNoCmb->addItem(ToQt(item));
    if (ChNoCmb->count() > 0)
        ChNoCmb->setCurrentIndex(0);
    ChNoCmbChange();
    ApplyEnabling();
}

void TComtradeFRM::ApplyEnabling()
{
    // Enabling follows the name box. Restore needs a default file, and Import needs a pending
    // candidate.
    const bool hasRecord = !FNameEdit->text().trimmed().isEmpty();
    for (QWidget* control : std::initializer_list<QWidget*>{ChNoCmb, InitSampEdit, ScaleCorrEdit, ViewBtn})
        control->setEnabled(hasRecord);
    RestoreBtn->setEnabled(!DFnameEdit->text().isEmpty());
    ImportBtn->setEnabled(!importCandidate_.isEmpty());
}

int TComtradeFRM::SelectedChannelNumber() const
{
    if (ChNoCmb->currentIndex() < 0)
        return -1;
    // Gives -1 when the list is empty or the item carries no number.
    return ItemChannelNumber(FromQt(ChNoCmb->currentText())).value_or(-1);
}

double TComtradeFRM::ScaleFactor(int channel) const
{
    // Gives 0 without a test or for a channel outside 1 to 12.
    if (!test_ || channel < 1 || channel > 12)
        return 0.0;
    return test_->Configuration().Channels[static_cast<std::size_t>(channel - 1)].ScaleFactor;
}

std::optional<double> TComtradeFRM::CurrentMinScaleCorrection() const
{
    const auto number = ItemChannelNumber(FromQt(ChNoCmb->currentText()));
    // Without a record, selection or number, the least correction is 1.0. Otherwise
    // MinScaleCorrection may give no value, which the check reports as ERR 50.
    if (currentRecord_.isEmpty() || ChNoCmb->currentIndex() < 0 || !number)
        return 1.0;
    return MinScaleCorrection(ConfigLines(currentRecord_), *number, ScaleFactor(current_));
}

void TComtradeFRM::ChNoCmbChange()
{
    // A channel whose scaling is not a number has no least correction; 1 is proposed and the check
    // of the channel refuses it (ERR 50) before it can reach the state.
    ScaleCorrEdit->setText(QString::asprintf("%.4f", CurrentMinScaleCorrection().value_or(0.0) + 1.0));
    UpdatePreview();
}

// ---- Choosing files ----

bool TComtradeFRM::CheckChosenFile(const QString& fileName, double& rate)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    // Only .dat and .cfg names pass, in any case. A .cff name gets ERR 82 here, which is why
    // FNameBtnClick offers the import first.
    if (extension != QLatin1String("dat") && extension != QLatin1String("cfg")) {
        CurrentPrompt().Message(this, Message(msg::Err82, {PathFromQt(fileName)}));
        return false;
    }
    const QString record = RecordPath(fileName);
    const char* other = extension == QLatin1String("dat") ? "CFG" : "DAT";
    // The partner file must exist where FindRecordFile looks. The message names it beside the
    // chosen file: "/d/x.dat" names "/d/x.cfg".
    if (FindRecordFile(PathFromQt(record), other, recordFolder_).empty()) {
        const QString otherPath = QFileInfo(fileName).path() + QLatin1Char('/') + QFileInfo(fileName).completeBaseName() +
                                  (extension == QLatin1String("dat") ? QStringLiteral(".cfg") : QStringLiteral(".dat"));
        CurrentPrompt().Message(this, Message(msg::Err81, {PathFromQt(otherPath)}));
        return false;
    }
    const std::optional<int> recordRate = CheckChosenConfig(ConfigLines(record));
    if (!recordRate) {
        const std::string cfg = FindRecordFile(PathFromQt(record), "CFG", recordFolder_);
        // The message names the .cfg file found, or the record path with ".cfg" added.
        CurrentPrompt().Message(this, Message(msg::Err83, {cfg.empty() ? PathFromQt(record) + ".cfg" : cfg}));
        return false;
    }
    // rate is written only on success.
    rate = *recordRate;
    return true;
}

bool TComtradeFRM::RatesAgree(const QString& recordPath, double rate)
{
    for (int i = 1; i <= 12; ++i) {
        const Entry& entry = entries_[static_cast<std::size_t>(i - 1)];
        // Only the first other recorded channel with a different rate raises the warning, so it
        // appears at most once. Cancel refuses the change.
        if (i != current_ && !entry.path.isEmpty() && entry.rate != rate) {
            if (CurrentPrompt().Ask(this, Message(msg::Err84, {PathFromQt(recordPath)}), Prompt::Icon::Warning,
                                    Prompt::Buttons::OkCancel) != Prompt::Answer::Ok)
                return false;
            break;
        }
    }
    // On acceptance, the current entry takes the new rate before the caller switches
    // currentRecord_.
    entries_[static_cast<std::size_t>(current_ - 1)].rate = rate;
    return true;
}

// A record the KTU cannot play as it is but the import reads: says so and offers "Import…".
bool TComtradeFRM::OfferImport(const QString& fileName)
{
    ImportConfig config;
    std::string error;
    // Returns false when the config cannot be read or plays as it is, so the caller goes on with
    // the usual checks. Otherwise the file becomes the import candidate.
    if (!ReadImportConfigFile(PathFromQt(fileName), config, error) || config.PlayableAsIs())
        return false;
    importCandidate_ = fileName;
    // Any format not named earlier is shown as FLOAT32.
    QString form = config.Format == ComtradeDataFormat::Ascii      ? QStringLiteral("ASCII")
                   : config.Format == ComtradeDataFormat::Binary   ? QStringLiteral("BINARY")
                   : config.Format == ComtradeDataFormat::Binary32 ? QStringLiteral("BINARY32")
                                                                   : QStringLiteral("FLOAT32");
    QStringList rates;
    for (const ImportRate& rate : config.Rates)
        rates << QString::number(rate.Rate);
    CurrentPrompt().Information(
        this, tr("The record %1 (revision %2, %3 data, %4 per second) cannot be played by the KTU as it is.\n"
                 "Press \"Import\u2026\" to write a copy that it plays.")
                  .arg(QDir::toNativeSeparators(fileName), QString::number(config.Revision), form,
                       rates.isEmpty() ? tr("time stamps") : rates.join(tr(" and "))));
    ApplyEnabling();
    return true;
}

void TComtradeFRM::FNameBtnClick()
{
    QString directory = InitialFolder();
    // The dialog starts at the record's .dat or .cfg where it is found. Otherwise it starts at a
    // .dat name beside the record, resolved against recordFolder_ when relative.
    if (!FNameEdit->text().isEmpty() && !currentRecord_.isEmpty()) {
        // The record where the compiler finds it: as named, else beside the test.
        std::string found = FindRecordFile(PathFromQt(currentRecord_), "DAT", recordFolder_);
        if (found.empty())
            found = FindRecordFile(PathFromQt(currentRecord_), "CFG", recordFolder_);
        if (!found.empty()) {
            directory = PathToQt(found);
        } else {
            QString record = currentRecord_;
            if (QFileInfo(record).isRelative() && !recordFolder_.empty())
                record = QDir(PathToQt(recordFolder_)).filePath(record);
            directory = QFileInfo(record).path() + QLatin1Char('/') + FNameEdit->text() + QStringLiteral(".dat");
        }
    }
    const QString fileName = CurrentPrompt().OpenFileName(this, tr("Open"), tr(kFileFilterWithCff), directory);
    if (fileName.isEmpty())
        return;
    // An offered import ends the choice; the record is taken only after Import writes a playable
    // copy.
    if (OfferImport(fileName))
        return;
    double rate = 0.0;
    if (!CheckChosenFile(fileName, rate))
        return;
    const QString record = RecordPath(fileName);
    // Rates are checked before currentRecord_ changes, so a refusal leaves the channel as it was.
    if (!RatesAgree(record, rate))
        return;
    // currentRecord_ is set before ShowRecordName, so RecordChanged reads the new record's
    // channels.
    currentRecord_ = record;
    ShowRecordName(currentRecord_);
    SettingsStore().Write(settings::comtrade_window::InitDir, QFileInfo(fileName).path());
    UpdatePreview();
}

void TComtradeFRM::DFnameBtnClick()
{
    QString directory;
    if (!DFnameEdit->text().isEmpty())
        directory = DFnameEdit->text() + QStringLiteral(".dat");
    else
        directory = InitialFolder();
    const QString fileName = CurrentPrompt().OpenFileName(this, tr("Open"), tr(kFileFilter), directory);
    if (fileName.isEmpty())
        return;
    double rate = 0.0;
    if (!CheckChosenFile(fileName, rate))
        return;
    // The default record is not checked against the other rates here; RestoreBtnClick does that
    // when it is used.
    defaultRecord_ = RecordPath(fileName);
    DFnameEdit->setText(defaultRecord_);
    defaultRate_ = rate;
    ApplyEnabling();
}

void TComtradeFRM::RestoreBtnClick()
{
    // The default record is taken only if its rate agrees with the others, and the start goes back
    // to sample 1.
    if (DFnameEdit->text().isEmpty() || !RatesAgree(defaultRecord_, defaultRate_))
        return;
    currentRecord_ = defaultRecord_;
    ShowRecordName(currentRecord_);
    InitSampEdit->setText(QStringLiteral("1"));
    UpdatePreview();
}

void TComtradeFRM::ImportBtnClick()
{
    if (importCandidate_.isEmpty())
        return;
    ImportConfig config;
    std::string problem;
    if (!ReadImportConfigFile(PathFromQt(importCandidate_), config, problem)) {
        CurrentPrompt().Error(this, ToQt(problem));
        return;
    }
    // The rate of the copy: the KTU plays one rate per state, so the rate of the state's other
    // records comes first; then the record's own choice and the usual rates.
    int others = 0;
    for (int i = 1; i <= 12 && others == 0; ++i) {
        const Entry& entry = entries_[static_cast<std::size_t>(i - 1)];
        // Takes the first other recorded channel whose rate is a whole number within the playback
        // limits: 1000.0 counts, 1000.5 is skipped.
        if (i != current_ && !entry.path.isEmpty() && entry.rate >= kPlaybackMinRate && entry.rate <= kPlaybackMaxRate &&
            entry.rate == std::floor(entry.rate))
            others = static_cast<int>(entry.rate);
    }
    std::vector<int> rates;
    QStringList items;
    // The offer skips rates outside the limits and duplicates, so the list runs: the other
    // records' rate, the record's own choice, then the fixed rates. rates and items stay parallel,
    // so the picked text's index finds its rate.
    const auto offer = [&](int rate) {
        if (rate < kPlaybackMinRate || rate > kPlaybackMaxRate || std::find(rates.begin(), rates.end(), rate) != rates.end())
            return;
        rates.push_back(rate);
        items << tr("%1 samples per second").arg(rate);
    };
    offer(others);
    offer(ChooseImportRate(config));
    for (int rate : {4000, 3840, 3200, 3000, 2400, 2000, 1920, 1600, 1200, 1000, 960, 800, 600, 500, 480, 400, 200, 100})
        offer(rate);
    const QString picked = CurrentPrompt().ChooseItem(
        this, tr("Import"),
        others != 0 ? tr("Samples per second of the copy (the other records of this state play %1):").arg(others)
                    : tr("Samples per second of the copy:"),
        items);
    // A cancelled or unknown pick stops the import.
    if (picked.isEmpty() || !items.contains(picked))
        return;
    ImportOptions options;
    options.Rate = rates[static_cast<std::size_t>(items.indexOf(picked))];
    const QFileInfo source(importCandidate_);
    // Proposes a name beside the source: "/d/rec.cff" gives "/d/rec_KTU.cfg".
    const QString proposed = source.path() + QLatin1Char('/') + source.completeBaseName() + QStringLiteral("_KTU.cfg");
    const QString target = CurrentPrompt().SaveFileName(this, tr("Import as"), tr("Comtrade files(*.cfg)|*.cfg"),
                                                        QStringLiteral("cfg"), proposed);
    if (target.isEmpty())
        return;
    ImportSummary summary;
    std::string error;
    if (!ImportRecordFiles(PathFromQt(importCandidate_), PathFromQt(target), options, summary, error)) {
        CurrentPrompt().Error(this, ToQt(error));
        return;
    }
    // After a successful write, the candidate is cleared so Import disables. The copy then goes
    // through the same checks as a chosen file.
    importCandidate_.clear();
    ApplyEnabling();
    double rate = 0.0;
    if (!CheckChosenFile(target, rate))
        return;
    const QString record = RecordPath(target);
    if (!RatesAgree(record, rate))
        return;
    currentRecord_ = record;
    ShowRecordName(currentRecord_);
    SettingsStore().Write(settings::comtrade_window::InitDir, QFileInfo(target).path());
    UpdatePreview();
}

void TComtradeFRM::ViewBtnClick()
{
    // Each click opens another viewer as a top-level window owned by the dialog; viewer_ keeps the
    // latest one.
    viewer_ = new TComCfgFRM(currentRecord_, recordFolder_, this);
    viewer_->setWindowFlag(Qt::Window, true);
    viewer_->show();
}

// ---- Checking, leaving and applying channels ----

bool TComtradeFRM::CheckCurrentChannel()
{
    // A channel without a record has nothing to check.
    if (currentRecord_.isEmpty())
        return true;
    const std::vector<std::string> lines = ConfigLines(currentRecord_);
    const DialogRateLine rateLine = ReadDialogRateLine(lines);

    const auto start = ReadInteger(FromQt(InitSampEdit->text().trimmed()));
    // The start must lie from 1 to the last sample of the rate line; otherwise ERR 60 is shown.
    if (!start || *start < 1 || *start > rateLine.last) {
        CurrentPrompt().Message(this, Message(msg::Err60));
        InitSampEdit->setFocus();
        return false;
    }

    if (!stateTimeWarned_ && state_ && rateLine.rate > 0) {
        // Play time is (last − start) / rate: last 2000, start 1 and rate 1000 give 1.999 s. The
        // factor turns the state's time unit into seconds, and the message shows the play time in
        // that unit. The warning shows once per dialog.
        const double playSeconds = static_cast<double>(rateLine.last - *start) / rateLine.rate;
        const RunTime& maxTime = state_->MaxTime();
        const double factor = StateSeconds(1.0, maxTime.Unit, state_->InitialFrequency());
        if (factor > 0.0 && maxTime.Value * factor > playSeconds) {
            stateTimeWarned_ = true;
            CurrentPrompt().Message(
                this, tr("Warning: The state time is greater than comtrade test time (%1) \nand this will cause your "
                         "comtrade test to loop.")
                          .arg(QString::asprintf("%.2f", playSeconds / factor)));
        }
    }

    const std::optional<double> least = CurrentMinScaleCorrection();
    // No least correction means the channel's scaling is not a number, which gives ERR 50.
    if (!least) {
        CurrentPrompt().Message(this, Message(msg::Err50));
        ChNoCmb->setFocus();
        return false;
    }
    const auto correction = ReadFloat(FromQt(ScaleCorrEdit->text().trimmed()));
    // The correction must read as a number, be non-zero and reach the least correction, which ERR
    // 61 reports.
    if (!correction || *correction == 0.0 || *correction < *least) {
        CurrentPrompt().Message(this, Message(msg::Err61, {*least}));
        ScaleCorrEdit->setFocus();
        return false;
    }
    return true;
}

void TComtradeFRM::TakeCurrentChannel()
{
    // Copies the boxes into the entry, and unreadable numbers keep the old values. modified_ is
    // set only on a real difference, and the rate is left to RatesAgree.
    Entry& entry = entries_[static_cast<std::size_t>(current_ - 1)];
    Entry taken = entry;
    taken.path = currentRecord_;
    taken.channel = SelectedChannelNumber();
    taken.start = ReadInteger(FromQt(InitSampEdit->text().trimmed())).value_or(entry.start);
    taken.correction = ReadFloat(FromQt(ScaleCorrEdit->text().trimmed())).value_or(entry.correction);
    if (taken.path != entry.path || taken.channel != entry.channel || taken.start != entry.start ||
        taken.correction != entry.correction)
        modified_ = true;
    entry = taken;
}

// done uses this to detect edits of the current channel that have not been taken yet.
bool TComtradeFRM::BoxesDifferFromEntry() const
{
    const Entry& entry = entries_[static_cast<std::size_t>(current_ - 1)];
    if (currentRecord_ != entry.path)
        return true;
    // Without a record nothing of the boxes would be applied.
    if (currentRecord_.isEmpty())
        return false;
    // An unreadable box compares unequal to the stored value, so it counts as a change.
    return SelectedChannelNumber() != entry.channel ||
           ReadInteger(FromQt(InitSampEdit->text().trimmed())) != std::optional<std::int32_t>(entry.start) ||
           ReadFloat(FromQt(ScaleCorrEdit->text().trimmed())) != std::optional<double>(entry.correction);
}

void TComtradeFRM::ChRBtnClick(int channel)
{
    // A failed check marks the old button again, so the radio buttons match the channel shown.
    if (markingButton_ || channel == current_)
        return;
    if (!CheckCurrentChannel()) {
        MarkButton(current_);
        return;
    }
    TakeCurrentChannel();
    current_ = channel;
    ShowChannel(true);
}

void TComtradeFRM::OKBtnClick()
{
    if (!CheckCurrentChannel())
        return;
    TakeCurrentChannel();
    // Without a test or state, the dialog accepts without writing anything.
    if (!test_ || !state_) {
        okPressed_ = true;
        accept();
        return;
    }
    const RelayConfiguration& configuration = test_->Configuration();
    for (int i = 1; i <= 12; ++i) {
        const Entry& entry = entries_[static_cast<std::size_t>(i - 1)];
        // Only channels with a record are written; the state's other channels are left as they
        // are.
        if (entry.path.isEmpty())
            continue;
        // A refused channel keeps what the state had (the model has already replaced it).
        std::optional<ChannelSetting> before;
        if (const ChannelSetting* setting = state_->Channel(i))
            before = *setting;
        // The channel is written as "channel,start,correction", for example "3,1,1.2500".
        const std::string description = FromQt(QString::asprintf("%d,%d,%.4f", entry.channel, entry.start, entry.correction));
        const Status status = state_->ParseChannel(std::to_string(i), "-1", PathFromQt(entry.path), description, configuration,
                                                   recordFolder_);
        if (status == 0) {
            // After success, setCells_ lets the caller show COMTRADE and the file name in its
            // grid.
            if (setCells_)
                setCells_(i, QStringLiteral("COMTRADE"), QString(), QFileInfo(entry.path).fileName());
            continue;
        }
        // Restores what the state had: no channel is removed, a phasor is parsed again with
        // two-decimal magnitude, ramp and phase, and an earlier record is parsed again from its
        // own description.
        if (!before) {
            state_->RemoveChannel(i);
        } else if (before->Kind == ChannelKind::Phasor) {
            state_->ParseChannel(std::to_string(i), FromQt(QString::number(before->Magnitude, 'f', 2)),
                                 FromQt(QString::number(before->Ramp, 'f', 2)), FromQt(QString::number(before->Phase, 'f', 2)),
                                 configuration);
        } else {
            state_->ParseChannel(std::to_string(i), "-1", before->FileName,
                                 FromQt(QString::asprintf("%d,%d,%.4f", before->ComtradeChannel, before->StartSample,
                                                     before->ScaleCorrection)),
                                 configuration, recordFolder_);
        }
        // The refused channel is shown without the scale question, its message follows, and the
        // focus goes to the field it concerns. Returning keeps the dialog open, and later channels
        // are not written.
        current_ = i;
        MarkButton(i);
        ShowChannel(false);
        if (status == msg::Err61) {
            const std::optional<double> least = CurrentMinScaleCorrection();
            CurrentPrompt().Message(this, least ? Message(msg::Err61, {*least}) : Message(msg::Err50));
        } else {
            CurrentPrompt().Message(this, Message(static_cast<MessageId>(status)));
        }
        if (status == msg::Err59)
            ChNoCmb->setFocus();
        else if (status == msg::Err60)
            InitSampEdit->setFocus();
        else if (status == msg::Err61)
            ScaleCorrEdit->setFocus();
        return;
    }
    okPressed_ = true;
    accept();
}

void TComtradeFRM::HelpBtnClick()
{
    ShowHelp(kHelpComtrade, this);
    OKBtnClick();
}

void TComtradeFRM::done(int result)
{
    // Unless OK finished, a change or an untaken edit asks first, and any answer but Yes keeps the
    // dialog open. This covers Cancel, Escape and closing the window.
    if (!okPressed_ && (modified_ || BoxesDifferFromEntry()) &&
        CurrentPrompt().Ask(this, tr("Cancel all changes and close this form?"), Prompt::Icon::Question,
                            Prompt::Buttons::YesNo) != Prompt::Answer::Yes)
        return;
    SaveFormPosition(*this, kSection);
    // An empty default box leaves the stored default file unchanged.
    if (!DFnameEdit->text().isEmpty())
        SettingsStore().Write(settings::comtrade_window::DefaultFile, DFnameEdit->text());
    if (viewer_)
        viewer_->close();
    // After OK, the result is always Accepted.
    QDialog::done(okPressed_ ? QDialog::Accepted : result);
}

// ---- Keys ----

bool TComtradeFRM::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == FNameEdit) {
            // Enter in the name box reloads the channel list and is consumed, so it does not reach
            // the default OK button.
            if (enter) {
                RecordChanged();
                return true;
            }
            return false;
        }
        if (watched == InitSampEdit || watched == ScaleCorrEdit) {
            // Enter goes on to the default OK button; Backspace and the tab keys keep their usual
            // work.
            if (enter || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return false;
            // Cursor movement and selection keys carry no text and change nothing.
            if (key->text().isEmpty())
                return false;
            const QChar c = key->text().at(0);
            // One character is allowed: a digit, or for the scale box also '.', '+' or '-'.
            // Anything else beeps and is swallowed.
            const bool allowed = key->text().size() == 1 &&
                                 (c.isDigit() || (watched == ScaleCorrEdit && (c == QLatin1Char('.') ||
                                                                               c == QLatin1Char('+') ||
                                                                               c == QLatin1Char('-'))));
            if (!allowed) {
                CurrentPrompt().Beep();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Preview ----

void TComtradeFRM::UpdatePreview()
{
    if (!preview_)
        return;
    const int channel = SelectedChannelNumber();
    // Without a record or a numbered channel, a note replaces the plot.
    if (currentRecord_.isEmpty() || channel < 1) {
        preview_->SetNote(tr("Choose a record to see what this channel plays."));
        previewNote_->clear();
        return;
    }
    const std::vector<std::string> lines = ConfigLines(currentRecord_);
    const auto scaling = ChannelScaling(lines, channel);
    if (!scaling) {
        preview_->SetNote(tr("The multiplier or offset of this channel is not a number."));
        previewNote_->clear();
        return;
    }
    // The .dat file is read once per record, and previewRecord_ marks which one is held. A failed
    // read leaves no lines, so the values below come out empty.
    if (previewRecord_ != currentRecord_) {
        ChannelSetting setting;
        setting.FileName = PathFromQt(currentRecord_);
        previewLines_.Clear();
        if (ReadComtradeData(setting, previewLines_, recordFolder_) != 0)
            previewLines_.Clear();
        previewRecord_ = currentRecord_;
    }
    std::vector<double> values = ChannelValues(previewLines_, channel, scaling->first, scaling->second);
    const DialogRateLine rateLine = ReadDialogRateLine(lines);
    // Samples past the rate line's last sample are dropped: 2500 values with a last sample of 2000
    // keep 2000.
    if (rateLine.last > 0 && values.size() > static_cast<std::size_t>(rateLine.last))
        values.resize(static_cast<std::size_t>(rateLine.last));
    if (values.empty() || rateLine.rate <= 0) {
        preview_->SetNote(tr("The samples of this channel cannot be read from the .dat file."));
        previewNote_->clear();
        return;
    }
    // The KTU is asked for the recorded values divided by the scale correction: those are drawn,
    // against the channel's own range.
    const auto correction = ReadFloat(FromQt(ScaleCorrEdit->text().trimmed()));
    // An unreadable or non-positive correction draws the raw values with no limit.
    const bool corrected = correction && *correction > 0.0;
    if (corrected)
        for (double& value : values)
            value /= *correction;
    std::vector<std::string> fields;
    // The channel's config line is taken at index channel + 1, and its fields 1 and 4 give the
    // title and unit.
    SplitFields(lines[static_cast<std::size_t>(channel) + 1], ',', fields);
    preview_->SetValues(std::move(values), ToQt(fields[1]), ToQt(fields[4]));
    PreviewRequest request;
    request.rate = rateLine.rate;
    // An unreadable start is shown as sample 1.
    request.startSample = ReadInteger(FromQt(InitSampEdit->text().trimmed())).value_or(1);
    if (state_)
        request.stateSeconds = StateSeconds(state_->MaxTime().Value, state_->MaxTime().Unit, state_->InitialFrequency());
    // The limit is 5 times the channel's scale factor, so 20 gives ±100. Zero turns off the range
    // lines and clipping in the widget.
    request.limit = corrected ? 5.0 * ScaleFactor(current_) : 0.0;
    preview_->SetRequest(request);
    previewNote_->setText(preview_->Summary());
}

// ---- Running for the main window ----

void SetComtradeDialogRunner(ComtradeDialogRunner runner)
{
    // An empty runner brings back the plain exec.
    Runner() = std::move(runner);
}

void ShowComtradeDialog(QWidget* parent, RTA_Test& test, int stateNumber, int startChannel,
                        const std::string& recordFolder, TComtradeFRM::SetCellsFunction setCells)
{
    // The form lives on the stack, so a runner must finish with it before returning.
    TComtradeFRM form(parent);
    // This title, carrying the state number, replaces the one set in the constructor.
    form.setWindowTitle(TComtradeFRM::tr("Define COMTRADE Channel---- State No. %1").arg(stateNumber));
    form.Open(test, stateNumber, startChannel, recordFolder, std::move(setCells));
    if (Runner())
        Runner()(form);
    else
        form.exec();
}

}  // namespace kov
