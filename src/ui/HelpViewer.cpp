/*
 * Opens help topics. showTopic first hands the compiled HTML help file to the desktop's handler.
 * If the file is missing, no viewer is known or the launch fails, it falls back to the built-in
 * guide when HelpWindow offers one; otherwise it explains why in a message box. problem returns
 * the first obstacle as text, or an empty string when the file exists and a viewer is known. A
 * single guide window is kept and moved under whichever window is active.
 */
#include "ui/HelpViewer.h"

#include <QDesktopServices>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "ui/HelpWindow.h"

namespace volmar {

HelpViewer::HelpViewer(QString helpFile) : helpFile_(std::move(helpFile)) {}

QString HelpViewer::helpFileIn(const QString& programDir) {
  return QDir(programDir).filePath(QStringLiteral("Volmar32.chm"));
}

bool HelpViewer::viewerAvailable() const {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
  return true;
#else
  // xdg-open starts detached and reports success even when nothing can show
  // the file; ask the desktop's MIME registry instead.
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  // Without xdg-mime nothing can be asked, so no viewer is assumed.
  if (xdgMime.isEmpty()) return false;
  QProcess query;
  query.start(xdgMime,
              {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/vnd.ms-htmlhelp")});
  // A query still running after 3 s is killed and counts as no viewer.
  if (!query.waitForFinished(3000)) {
    query.kill();
    return false;
  }
  // A viewer counts only when the query succeeds and prints a default application.
  return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
#endif
}

bool HelpViewer::launch(const QString& file) const { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); }

QString HelpViewer::problem(int topic) const {
  const QString where = QDir::toNativeSeparators(helpFile_);
  if (!QFileInfo(helpFile_).isFile())
    return QStringLiteral(
               "Help topic %1 cannot be shown: the help file was not found.\n"
               "It was looked for at:\n%2")
        .arg(topic)
        .arg(where);
  if (!viewerAvailable())
    return QStringLiteral(
               "Help topic %1 cannot be shown: no viewer for compiled HTML help\n"
               "files (.chm) is installed on this computer.\n"
               "The help file is:\n%2")
        .arg(topic)
        .arg(where);
  return {};
}

void HelpViewer::showTopic(QWidget* parent, int topic) {
  // The topic number is not passed to the viewer; it appears only in the messages.
  if (problem(topic).isEmpty() && launch(helpFile_)) return;
  if (HelpWindow::guideAvailable()) return showGuide(parent, topic);
  // problem is asked again here, which reruns the viewer query. An empty answer here means the
  // launch itself failed.
  QString why = problem(topic);
  if (why.isEmpty())
    why = QStringLiteral("Help topic %1 cannot be shown: the viewer for\n%2\ncould not be started.")
              .arg(topic)
              .arg(QDir::toNativeSeparators(helpFile_));
  QMessageBox::information(parent, QStringLiteral("Volmar32"), why);
}

HelpWindow* HelpViewer::guideWindow() const { return guide_.data(); }

void HelpViewer::showGuide(QWidget* parent, int topic) {
  // A modal dialog blocks every window but its own: the guide then belongs
  // to the dialog, so that it can be read and scrolled beside it.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner && parent) owner = parent->window();
  // With an owner, the guide is kept and reparented with Qt::Window so that it stays a separate
  // window. Without an owner it is a free window that deletes itself when closed.
  if (!guide_)
    guide_ = new HelpWindow(owner);
  else if (guide_->parentWidget() != owner)
    guide_->setParent(owner, Qt::Window);
  guide_->setAttribute(Qt::WA_DeleteOnClose, owner == nullptr);
  guide_->showTopic(topic);
  guide_->show();
  guide_->raise();
  guide_->activateWindow();
}

}  // namespace volmar
