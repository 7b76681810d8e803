// File > "&Import..." in the main window: the import dialog lists the
// sample file's variables, takes the choice and the import enables what
// File > Open enables; File > Save > "Segments with IDs..." needs segments;
// the Weight choice takes the weight out of the data and survives a reread.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>

#include "ScriptedPrompter.h"
#include "core/Workspace.h"
#include "ui/ImportDialog.h"
#include "ui/Main.h"
#include "ui/VariablesWindow.h"

using namespace volmar;
using volmar::test::ScriptedPrompter;
using M = MenuItem;

namespace {

std::string samplePath() { return std::string(VOLMAR_SAMPLE_DATA_DIR) + "/survey-sample.csv"; }

class ImportInWindow : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedPrompter ask;
  std::unique_ptr<TFMain> win = std::make_unique<TFMain>(*ws, ask);
};

TEST_F(ImportInWindow, TheDialogListsTheVariablesAndTheChoiceIsImported) {
  EXPECT_FALSE(win->action(M::Parameterize1)->isEnabled());
  ask.openFiles.push_back(samplePath());
  ask.importDialogs.push_back([](ImportDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Import survey data");
    EXPECT_EQ(d.FileLabel->text(), "survey-sample.csv: CSV, 7 variables, 40 rows, separator \";\", decimal comma");
    QTableWidget& t = *d.Variables;
    EXPECT_EQ(t.rowCount(), 7);
    EXPECT_EQ(t.item(1, 1)->text(), "region");
    EXPECT_EQ(t.item(1, 3)->text(), "text");
    // A text variable has no check box to tick.
    EXPECT_FALSE(t.item(1, 0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(t.item(1, 0)->toolTip(), "Line 2 holds \"South\": not a number (a missing code makes it one)");
    EXPECT_EQ(t.item(3, 1)->text(), "quality");
    EXPECT_EQ(t.item(3, 4)->text(), "2");
    EXPECT_EQ(d.ChosenLabel->text(), "5 of at most 100 variables chosen");
    EXPECT_FALSE(d.BlockSize->isEnabled());
    d.choose({"price", "quality", "service", "design"});
    EXPECT_EQ(d.ChosenLabel->text(), "4 of at most 100 variables chosen");
    d.IdBox->setCurrentText("resp_id");
    d.MissingEdit->setText("99");
    if (const char* hold = std::getenv("VOLMAR_HOLD_IMPORT_DIALOG")) {
      // For a look at the dialog under a real X server.
      d.show();
      QTest::qWait(1000 * std::atoi(hold));
    }
    return true;
  });
  win->action(M::Import1)->trigger();
  EXPECT_EQ(ask.importDialogsShown, 1);
  ASSERT_FALSE(ask.messages.empty());
  EXPECT_EQ(ask.messages[0],
            "36 cases read, 4 left out for missing values (40 rows in the file).\r\n"
            "Missing most often: quality (2), price (1), design (1).");
  EXPECT_EQ(ws->NumCases, 36);
  EXPECT_EQ(ws->NumVars, 4);
  EXPECT_FLOAT_EQ(ws->DataMatrix(1, 1), 4.5f);
  EXPECT_TRUE(win->action(M::Parameterize1)->isEnabled());

  // No segments before a training run: the save says so and asks no file.
  win->action(M::SegmentswithIDs1)->trigger();
  EXPECT_EQ(ask.messages.back(), "There are no segments to save yet.\r\nTrain (or recall) on the data first.");
  EXPECT_TRUE(ask.saveDialogsShown.empty());
}

TEST_F(ImportInWindow, CancelInTheDialogChangesNothing) {
  ws->NumCases = 5;
  ask.openFiles.push_back(samplePath());
  ask.importDialogs.push_back([](ImportDialog& d) {
    d.KSamples->setChecked(true);
    EXPECT_TRUE(d.SubsampleBox->isEnabled());
    // The subsample variable is no data: its row is no longer ticked.
    const QList<QTableWidgetItem*> named = d.Variables->findItems(d.SubsampleBox->currentText(), Qt::MatchExactly);
    EXPECT_EQ(named.size(), 1);
    const int row = named.isEmpty() ? 0 : named.front()->row();
    EXPECT_EQ(d.Variables->item(row, 0)->checkState(), Qt::Unchecked);
    return false;
  });
  win->action(M::Import1)->trigger();
  EXPECT_EQ(ws->NumCases, 5);
  EXPECT_TRUE(ask.messages.empty());
  EXPECT_FALSE(win->action(M::Parameterize1)->isEnabled());
}

// The dialog's thousands mark reads the file again with the choice made so
// far; a column whose texts are typed as missing codes becomes choosable;
// Show > Variables lists what came in and saves it.
TEST_F(ImportInWindow, ThousandsMarkRereadsAndTheVariablesWindowShowsWhatCameIn) {
  const std::string dir = ::testing::TempDir();
  const std::string csv = dir + "/wave.csv", out = dir + "/vars.csv";
  std::FILE* f = std::fopen(csv.c_str(), "wb");
  std::fputs("id;Preis;q\n1;1.234;DK\n2;2,5;3\n3;3;4\n", f);
  std::fclose(f);
  std::remove(out.c_str());
  ask.openFiles.push_back(csv);
  ask.importDialogs.push_back([](ImportDialog& d) {
    EXPECT_FALSE(d.Variables->item(1, 0)->flags() & Qt::ItemIsUserCheckable);  // "1.234"
    EXPECT_FALSE(d.Variables->item(2, 0)->flags() & Qt::ItemIsUserCheckable);  // "DK"
    d.MissingEdit->setText("DK");
    EXPECT_EQ(d.Variables->item(2, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(d.Variables->item(2, 4)->text(), "1");
    d.IdBox->setCurrentText("id");
    d.ThousandsBox->setCurrentIndex(1);
    emit d.ThousandsBox->activated(1);
    return d.result() == QDialog::Accepted;
  });
  ask.importDialogs.push_back([](ImportDialog& d) {
    // Read again: the codes and the ID stay, and the prices are numbers.
    EXPECT_EQ(d.MissingEdit->text(), "DK");
    EXPECT_EQ(d.IdBox->currentText(), "id");
    EXPECT_EQ(d.Variables->item(1, 0)->checkState(), Qt::Checked);
    return true;
  });
  win->action(M::Import1)->trigger();
  ASSERT_EQ(ask.importDialogsShown, 2);
  ASSERT_EQ(ws->NumVars, 2) << (ask.messages.empty() ? "" : ask.messages.back());
  EXPECT_EQ(ws->DataMatrix(1, 1), 2.5f);
  ASSERT_TRUE(win->action(M::Variables1)->isEnabled());
  win->action(M::Variables1)->trigger();
  auto* view = win->findChild<VariablesWindow*>();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  ASSERT_EQ(view->table()->rowCount(), 2);
  EXPECT_EQ(view->table()->item(0, 0)->text(), "Preis");
  EXPECT_EQ(view->table()->item(0, 5)->text(), "413.167");  // 1234, 2.5, 3 over every row
  EXPECT_EQ(view->table()->item(1, 4)->text(), "1");
  ask.saveFiles.push_back(out);
  view->saveButton()->click();
  EXPECT_EQ(ask.messages.back(), "Variables written.");
  std::FILE* in = std::fopen(out.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  char head[20] = {};
  EXPECT_EQ(std::fread(head, 1, 11, in), 11u);
  std::fclose(in);
  EXPECT_STREQ(head, "name,label,");
}

TEST_F(ImportInWindow, TheWeightIsNoDataSurvivesARereadAndTheVariablesWindowMarksIt) {
  const std::string dir = ::testing::TempDir();
  const std::string csv = dir + "/weighted.csv";
  std::FILE* f = std::fopen(csv.c_str(), "wb");
  std::fputs("id;Preis;q;wt;name\n1;1.234;2;1,5;a\n2;2,5;3;0;b\n3;3;4;2;c\n", f);
  std::fclose(f);
  ask.openFiles.push_back(csv);
  ask.importDialogs.push_back([](ImportDialog& d) {
    // "(none)", then the numeric variables ("1.234" is no number yet).
    QStringList items;
    for (int i = 0; i < d.WeightBox->count(); ++i) items << d.WeightBox->itemText(i);
    EXPECT_EQ(items, (QStringList{"(none)", "id", "q", "wt"}));
    EXPECT_EQ(d.WeightBox->currentText(), "(none)");
    const int wt = 3;
    EXPECT_EQ(d.Variables->item(wt, 0)->checkState(), Qt::Checked);
    d.WeightBox->setCurrentText("wt");
    emit d.WeightBox->activated(3);
    EXPECT_EQ(d.Variables->item(wt, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.WeightNote->text(), "\"wt\" is the weight: taken out of the data");
    // Ticked again as data, it is taken off again.
    d.WeightNote->clear();
    d.Variables->item(wt, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(d.Variables->item(wt, 0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(d.WeightNote->text().isEmpty());
    EXPECT_EQ(d.options().weight, "wt");
    d.ThousandsBox->setCurrentIndex(1);
    emit d.ThousandsBox->activated(1);
    return d.result() == QDialog::Accepted;
  });
  ask.importDialogs.push_back([](ImportDialog& d) {
    // Read again: the weight stays chosen and out of the data.
    EXPECT_EQ(d.WeightBox->currentText(), "wt");
    EXPECT_EQ(d.Variables->item(3, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.Variables->item(1, 0)->checkState(), Qt::Checked);
    const ImportOptions o = d.options();
    EXPECT_EQ(o.variables, (std::vector<std::string>{"id", "Preis", "q"}));
    d.choose({"Preis", "q"});
    return true;
  });
  win->action(M::Import1)->trigger();
  ASSERT_EQ(ask.importDialogsShown, 2);
  ASSERT_EQ(ws->NumCases, 2) << (ask.messages.empty() ? "" : ask.messages.front());
  EXPECT_TRUE(ws->Weighted);
  EXPECT_EQ(ws->CaseWeight[1], 1.5);
  EXPECT_EQ(ws->CaseWeight[2], 2.0);
  win->action(M::Variables1)->trigger();
  auto* view = win->findChild<VariablesWindow*>();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->table()->rowCount(), 3);
  EXPECT_EQ(view->table()->item(2, 0)->text(), "wt");
  EXPECT_EQ(view->table()->item(2, 2)->text(), "number (weight)");
  EXPECT_TRUE(view->table()->item(2, 0)->font().bold());
  EXPECT_FALSE(view->table()->item(0, 0)->font().bold());
}

}  // namespace
