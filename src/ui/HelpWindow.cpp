/*
 * Maps numbered help topics to pages of a user guide stored in the application's Qt resources, and
 * shows them in a separate top-level window built around a QTextBrowser. The constructor wires the
 * Back and Forward buttons to the browser's history, so their enabled state follows the history
 * signals. Contents and showTopic both go through pageForTopic, which turns a topic into a page,
 * with an optional anchor, under GuideRoot. guideAvailable lets callers check that the guide's
 * index page exists before opening the window.
 */
#include "ui/HelpWindow.h"

#include "ui/WindowKeys.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace volmar {

namespace {

// showTopic appends the page to this prefix; for example, topic 26 gives
// "qrc:/guide/analyses.html#similarity", and the browser scrolls to that anchor.
constexpr const char* GuideRoot = "qrc:/guide/";

}  // namespace

QString HelpWindow::pageForTopic(int topic) {
  // The help context numbers of the windows and menu commands.
  switch (topic) {
    case 10:
      return QStringLiteral("output.html");
    case 12:
      return QStringLiteral("analyses.html#blocks");
    case 18:
      return QStringLiteral("graph.html");
    case 20:
      return QStringLiteral("data.html");
    case 26:
      return QStringLiteral("analyses.html#similarity");
    case 30:
      return QStringLiteral("parameters.html");
    case 55:
      return QStringLiteral("analyses.html#compare");
    case ImportHelpContext:
      return QStringLiteral("import.html");
    case ProfilesHelpContext:
      return QStringLiteral("profiles.html");
    case DescriptionHelpContext:
      return QStringLiteral("describe.html");
    case StabilityGlobalHelpContext:
      return QStringLiteral("stability.html#global");
    case StabilitySegmentsHelpContext:
      return QStringLiteral("stability.html#segments");
    case StabilityChartHelpContext:
      return QStringLiteral("stability.html#chart");
    case StopHelpContext:
      return QStringLiteral("getting-started.html#stop");
    case VariablesHelpContext:
      return QStringLiteral("import.html#variables");
    // Every topic not listed here, including the 0 that Contents passes, opens the index page.
    default:
      return QStringLiteral("index.html");
  }
}

// QFile takes the ":/" resource path, not the "qrc:" URL form that showTopic uses.
bool HelpWindow::guideAvailable() { return QFile::exists(QStringLiteral(":/guide/index.html")); }

// With Qt::Window the widget is its own top-level window even though it has a parent.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Volmar - User guide"));
  browser_ = new QTextBrowser;
  browser_->setObjectName(QStringLiteral("GuideBrowser"));
  browser_->setOpenExternalLinks(true);
  auto* back = new QPushButton(QStringLiteral("&Back"));
  auto* forward = new QPushButton(QStringLiteral("&Forward"));
  auto* contents = new QPushButton(QStringLiteral("&Contents"));
  auto* close = new QPushButton(QStringLiteral("C&lose"));
  // The history is empty at first; the two connections below enable the buttons once the browser
  // reports that a step back or forward exists.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  // Topic 0 matches no case in pageForTopic, so it falls through to index.html.
  connect(contents, &QPushButton::clicked, this, [this] { showTopic(0); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addWidget(contents);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* all = new QVBoxLayout(this);
  all->addLayout(buttons);
  all->addWidget(browser_, 1);
  resize(720, 640);
  closeOnEscape(this);
}

void HelpWindow::showTopic(int topic) {
  browser_->setSource(QUrl(QString::fromLatin1(GuideRoot) + pageForTopic(topic)));
}

}  // namespace volmar
