// A person at the keyboard and the mouse, through the X server (xdotool),
// in the real dialogs a command opens: file-name completion in the file
// dialog, a combo-box list in the import dialog, the print dialog's
// output file. Each of these opens a popup, a window of its own, while
// the command runs.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/Workspace.h"
#include "support/TempDir.h"
#include "ui/HelpViewer.h"
#include "ui/ImportDialog.h"
#include "ui/Main.h"
#include "ui/QtPrompter.h"
#include "ui/Unit2.h"

using namespace volmar;
using volmar::test::TempDir;
using M = MenuItem;

namespace {

// What the person does: xdotool commands, from a thread of its own while
// the program's thread is inside the dialog.
bool xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Types text a key at a time, as a person does.
void typeSlowly(const std::string& text) { xdo("type --delay 120 '" + text + "'"); }

// A point on the screen that the program's thread publishes for the person.
class Spot {
 public:
  void set(QPoint p) {
    std::lock_guard<std::mutex> lock(m_);
    p_ = p;
    ready_ = true;
  }
  // Waits for the point; false after 20 s.
  bool wait(QPoint& p) {
    for (int i = 0; i < 400; ++i) {
      {
        std::lock_guard<std::mutex> lock(m_);
        if (ready_) {
          p = p_;
          ready_ = false;
          return true;
        }
      }
      pause(50);
    }
    return false;
  }

 private:
  std::mutex m_;
  QPoint p_;
  bool ready_ = false;
};

void clickAt(QPoint p) {
  xdo("mousemove --sync " + std::to_string(p.x()) + " " + std::to_string(p.y()));
  pause(150);
  xdo("click 1");
}

QPoint centreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

class PopupsInDialogs : public ::testing::Test {
 protected:
  TempDir dir;
  HelpViewer help{HelpViewer::helpFileIn(QString::fromStdString(dir.path()))};
  QtPrompter prompter{help};
  std::unique_ptr<Workspace> ws = Workspace::create();
  std::unique_ptr<TFMain> win = std::make_unique<TFMain>(*ws, prompter);
  std::vector<std::string> messages;

  void SetUp() override {
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get(), 10000)) << "the main window was never shown";
  }

  // Runs a menu command while `person` acts; `step` is called on the
  // program's thread every 50 ms while the command runs (to see the
  // dialogs). A dialog still open after a minute is closed and the test
  // fails: the person could not finish.
  // How far the person got, for the message when the dialog did not answer.
  std::atomic<const char*> reached{"the start"};

  void runWithPerson(M item, const std::function<void()>& person, const std::function<void()>& step) {
    std::atomic<bool> done{false};
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // The messages the command ends with are not what is tested here.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages.push_back(box->text().toStdString());
        box->accept();
        return;
      }
      step();
    });
    poll.start(50);
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [&] {
      // What the person met: the dialog in front, where the keys went and
      // what a name field held.
      std::string seen;
      if (QWidget* modal = QApplication::activeModalWidget())
        seen += " in front: " + modal->windowTitle().toStdString();
      if (QWidget* active = QApplication::activeWindow()) seen += "; active: " + active->windowTitle().toStdString();
      if (QWidget* focus = QApplication::focusWidget()) seen += "; keys to: " + focus->objectName().toStdString();
      if (QWidget* modal = QApplication::activeModalWidget())
        if (auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
          seen += "; the name field held '" + name->text().toStdString() + "'";
      ADD_FAILURE() << "the dialog did not answer the person within a minute;" << seen << "; the person got to "
                    << reached;
      for (QWidget* w = QApplication::activeModalWidget(); w; w = QApplication::activeModalWidget()) w->close();
    });
    stuck.start(60000);
    std::thread actor([&] {
      person();
      done = true;
    });
    win->action(item)->trigger();
    poll.stop();
    stuck.stop();
    actor.join();
    EXPECT_TRUE(done.load());
  }
};

std::string rows(int n, int vars) {
  std::ostringstream out;
  for (int i = 0; i < n; ++i) {
    for (int v = 0; v < vars; ++v) out << (i % 3) * 2 + v * 0.25 + (i % 7) * 0.01 << ' ';
    out << "\r\n";
  }
  return out.str();
}

}  // namespace

// File > Open: the name is typed a letter at a time into the file dialog,
// whose completion list opens as the letters come; Return reads the data.
TEST_F(PopupsInDialogs, TheFileDialogTakesANameTypedWhileItsCompletionListIsOpen) {
  const std::string path = dir.write("groups.dat", rows(150, 4));
  // The person starts typing once the dialog is in front with the keys in
  // its name field, as a person waits to see it.
  Spot spot;
  bool shown = false;
  runWithPerson(
      M::Open1,
      [&] {
        QPoint p;
        if (!spot.wait(p)) return;
        reached = "the dialog, in front";
        pause(300);
        typeSlowly(path);
        reached = "the name, typed";
        pause(400);
        xdo("key Return");
        reached = "Return";
        pause(600);
        // The first Return may only close the completion list.
        if (xdo("search --onlyvisible --name '^Open$'")) xdo("key Return");
      },
      [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* f = qobject_cast<QFileDialog*>(modal)) {
          auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          if (!shown && name && f->isActiveWindow() && name->hasFocus()) {
            spot.set(centreOf(name));
            shown = true;
          }
        } else if (auto* d = qobject_cast<TBtnRightDlg*>(modal)) {
          d->Edit2->setText("4");
          d->OKBtn->click();
        }
      });
  EXPECT_EQ(messages, std::vector<std::string>{"150 records read."});
  EXPECT_EQ(ws->NumCases, 150);
  EXPECT_EQ(ws->NumVars, 4);
}

// File > Import: the ID list opens with a click and takes the click on an
// entry, whose row is no longer ticked as data; opened again, Escape closes
// the list and leaves the dialog open.
TEST_F(PopupsInDialogs, TheImportDialogsIdListOpensTakesAClickAndClosesWithEscape) {
  const std::string csv = dir.write("survey.csv", "resp,price,quality\n1,3,4\n2,5,1\n3,2,2\n4,4,4\n");
  Spot spot;
  std::atomic<int> stage{0};
  int picked = -1;
  bool idTicked = true;
  std::string chosen;
  bool openAfterEscape = false;
  bool listClosedAfterEscape = false;
  int shown = -1;  // the stage whose spot has been shown
  runWithPerson(
      M::Import1,
      [&] {
        QPoint p;
        if (!spot.wait(p)) return;  // the ID box
        clickAt(p);
        stage = 1;
        if (!spot.wait(p)) return;  // the entry "resp" in the open list
        clickAt(p);
        stage = 2;
        if (!spot.wait(p)) return;  // the ID box again
        clickAt(p);
        stage = 3;
        if (!spot.wait(p)) return;  // the list is open
        xdo("key Escape");
        stage = 4;
      },
      [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* f = qobject_cast<QFileDialog*>(modal)) {
          if (auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QString::fromStdString(csv));
          QMetaObject::invokeMethod(f, "accept");
          return;
        }
        auto* d = qobject_cast<ImportDialog*>(modal);
        if (!d) return;
        QAbstractItemView* list = d->IdBox->view();
        if (shown == stage) return;
        if (stage == 0 && d->isActiveWindow()) {
          spot.set(centreOf(d->IdBox));
          shown = 0;
        } else if (stage == 1 && list->isVisible()) {
          const int row = d->IdBox->findText(QStringLiteral("resp"));
          spot.set(list->viewport()->mapToGlobal(list->visualRect(list->model()->index(row, 0)).center()));
          shown = 1;
        } else if (stage == 2 && !list->isVisible()) {
          picked = d->IdBox->currentIndex();
          // The ID is no data: its row was unticked, and the count says so.
          idTicked = d->Variables->item(0, 0)->checkState() == Qt::Checked;
          chosen = d->ChosenLabel->text().toStdString();
          spot.set(centreOf(d->IdBox));
          shown = 2;
        } else if (stage == 3 && list->isVisible()) {
          spot.set(QPoint());
          shown = 3;
        } else if (stage == 4) {
          QTest::qWait(500);
          listClosedAfterEscape = !list->isVisible();
          openAfterEscape = d->isVisible();
          d->CancelBtn->click();
          shown = 4;
        }
      });
  EXPECT_TRUE(listClosedAfterEscape);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_EQ(picked, 1) << "the entry clicked in the list was not taken";
  EXPECT_FALSE(idTicked) << "the ID chosen stayed ticked as data";
  EXPECT_EQ(chosen, "2 of at most 100 variables chosen");
}

// File > Print Listbox: the output file's name is typed into the print
// dialog (with its completion list) and the PDF is written there.
TEST_F(PopupsInDialogs, ThePrintDialogTakesAnOutputFileTypedIntoIt) {
  const std::string pdf = dir.file("listing.pdf");
  Spot spot;
  int stage = 0;  // 0: the name field is to be shown, 1: the name is being typed, 2: Print shown
  runWithPerson(
      M::Print1,
      [&] {
        QPoint p;
        if (!spot.wait(p)) return;
        clickAt(p);
        pause(200);
        xdo("key ctrl+a BackSpace");
        typeSlowly(pdf);
        pause(400);
        if (!spot.wait(p)) return;
        clickAt(p);  // Print
        pause(700);
        // The first click may only close the completion list.
        if (xdo("search --onlyvisible --name '^Print$'")) clickAt(p);
      },
      [&] {
        auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!name) return;
        if (stage == 0 && name->isVisible() && d->isActiveWindow()) {
          spot.set(centreOf(name));
          stage = 1;
        } else if (stage == 1 && name->text() == QString::fromStdString(pdf)) {
          for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Print") && b->isVisible()) {
              spot.set(centreOf(b));
              stage = 2;
              break;
            }
        }
      });
  EXPECT_TRUE(std::filesystem::exists(pdf)) << "no PDF was printed to the typed name";
}
