/*
 * Maps help topic numbers to HTML pages compiled into a Qt resource and shows them in one shared
 * browser window. PagePath looks a topic up in a fixed table and checks that the page really
 * exists in the resource; HasHelpPage and HelpPage build on it, with HelpPage falling back to the
 * contents page. ShowHelp keeps a single THelpFRM in a function-local guarded pointer, creating it
 * without a parent on first use and reusing it afterwards. Because the window deletes itself when
 * closed, that pointer goes null and the next ShowHelp builds a fresh window.
 */
#include "ui/help/HelpViewer.h"

#include "ui/common/Prompt.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Kept outside namespace kov because Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitHelpResources()
{
    // The help pages live in a resource of the kov_ui library; a static library must register it.
    Q_INIT_RESOURCE(help);
}

namespace kov {

namespace {

struct Topic {
    int number;
    const char* page;
};

// Searched linearly, so order does not matter; a number missing from this table gets no page, and
// if a number appeared twice the first entry would win.
constexpr Topic kTopics[] = {
    {kHelpContents, "index.html"},
    {kHelpMainWindow, "main-window.html"},
    {kHelpStandardView, "standard-view.html"},
    {kHelpExtendedView, "extended-view.html"},
    {kHelpStateCommands, "state-commands.html"},
    {kHelpTestFiles, "test-files.html"},
    {kHelpKeys, "keys.html"},
    {kHelpResultViewer, "result-viewer.html"},
    {kHelpCommunications, "communications.html"},
    {kHelpTestStatus, "test-status.html"},
    {kHelpTestOptions, "test-options.html"},
    {kHelpUutDatabase, "uut-database.html"},
    {kHelpRelayConfiguration, "relay-configuration.html"},
    {kHelpFrontPanel, "front-panel.html"},
    {kHelpComtrade, "comtrade.html"},
    {kHelpPrintSelection, "print-selection.html"},
    {kHelpTestRecords, "test-records.html"},
};

// The resource path of a topic's page, empty when the topic has none (or its page is not built in).
QString PagePath(int topic)
{
    // Registers the resource before the QFile::exists check, so lookups work even before any help
    // window has been built.
    InitHelpResources();
    for (const Topic& entry : kTopics) {
        if (entry.number == topic) {
            const QString path = QStringLiteral(":/help/") + QString::fromLatin1(entry.page);
            // For example, kHelpFrontPanel gives ":/help/front-panel.html"; if that page is absent
            // from the resource the result is empty and HasHelpPage reports false.
            return QFile::exists(path) ? path : QString();
        }
    }
    return {};
}

QPointer<THelpFRM>& HelpWindow()
{
    // QPointer becomes null once the window deletes itself on close, which is how ShowHelp knows
    // to build a new one.
    static QPointer<THelpFRM> window;
    return window;
}

}  // namespace

bool HasHelpPage(int topic)
{
    return !PagePath(topic).isEmpty();
}

QString HelpPage(int topic)
{
    const QString path = PagePath(topic);
    // For example, ":/help/front-panel.html" becomes "qrc:/help/front-panel.html"; an unlisted
    // topic such as 999 opens the contents page instead.
    return path.isEmpty() ? QStringLiteral("qrc:/help/index.html") : QStringLiteral("qrc") + path;
}

THelpFRM::THelpFRM(QWidget* parent) : QDialog(parent)
{
    InitHelpResources();
    setObjectName(QStringLiteral("HelpFRM"));
    setWindowTitle(tr("KOV-8130 Help"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // Together with the guarded pointer in HelpWindow, closing destroys the window rather than
    // hiding it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* contents = new QPushButton(tr("&Contents"));
    auto* back = new QPushButton(tr("&Back"));
    auto* forward = new QPushButton(tr("&Forward"));
    auto* close = new QPushButton(tr("C&lose"));
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(false);
    layout->addWidget(browser_, 1);
    connect(contents, &QPushButton::clicked, this, [this] { ShowTopic(kHelpContents); });
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Back and Forward follow the browser's history; they start disabled because a new browser has
    // no history yet.
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    back->setEnabled(false);
    forward->setEnabled(false);
    resize(640, 560);
}

void THelpFRM::ShowTopic(int topic)
{
    browser_->setSource(QUrl(HelpPage(topic)));
}

THelpFRM* ShowHelp(int topic, QWidget* parent)
{
    QPointer<THelpFRM>& window = HelpWindow();
    if (!window)
        // A window of its own: it outlives the dialog that asked for it.
        window = new THelpFRM(nullptr);
    Q_UNUSED(parent);
    window->ShowTopic(topic);
    KeepAboveStayOnTopWindows(*window);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void CloseHelp()
{
    if (HelpWindow())
        HelpWindow()->close();
}

}  // namespace kov
